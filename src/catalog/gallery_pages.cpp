/*
 * Builds the gallery's text files as strings in memory: the index page, the disk pages, the
 * manifest, the search index, and the script, icon and style the pages share. Text from the
 * DiskRecords passes through jsonText or htmlText on its way out, and both first repair it with
 * wellFormed. The flags in DiskFiles decide which pictures, downloads and sections appear, so a
 * file that was not made is not linked. Pages, script and style meet in ids and classes such as
 * grid, search, stage and play, so a change to one must be carried into the others.
 */
#include "catalog/gallery_pages.h"

#include <cstdio>

namespace intro {
namespace {

// The web edition's policy, with frames of the site for its player.
constexpr std::string_view kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; frame-src 'self'; base-uri 'none'; form-action 'none'; "
    "require-trusted-types-for 'script'; trusted-types 'none'";

// The page's title and description, also as the preview a link shared elsewhere shows;
// `image` is the preview picture relative to the page (the gallery does not know the
// address it will be served from), or empty for none.
std::string head(std::string_view title, std::string_view root, std::string_view description,
                 std::string_view image = {}) {
  // Title and description come in raw and are escaped here, so callers must not escape them first.
  std::string preview =
      "<meta property=\"og:type\" content=\"website\">\n"
      "<meta property=\"og:title\" content=\"" +
      htmlText(title) + "\">\n<meta property=\"og:description\" content=\"" +
      htmlText(description) + "\">\n";
  // The size stated is a poster's, 720 by 400, so `image` must be a picture of that size or empty.
  if (!image.empty()) {
    preview += "<meta property=\"og:image\" content=\"" + htmlText(image) +
               "\">\n<meta property=\"og:image:width\" content=\"720\">\n"
               "<meta property=\"og:image:height\" content=\"400\">\n";
  }
  // `root` leads from the page to OUT: empty for the index, ../../ for a disk's page. Nothing is
  // inline, since the policy admits scripts and styles only from the site's own files. The policy
  // can stand in the attribute unescaped because its quotes are all single ones. A deferred script
  // runs before DOMContentLoaded, so its listener is in time.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         std::string(kPolicy) +
         "\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<meta name=\"description\" content=\"" +
         htmlText(description) + "\">\n" + preview + "<title>" + htmlText(title) +
         "</title>\n<link rel=\"icon\" href=\"" + std::string(root) + std::string(kIconName) +
         "\" type=\"image/svg+xml\">\n<link rel=\"stylesheet\" href=\"" + std::string(root) +
         std::string(kStyleName) + "\">\n<script src=\"" + std::string(root) +
         std::string(kScriptName) + "\" defer></script>\n</head>\n";
}

// The word is the manifest's status, a CSS class and visible text at once; the stylesheet colours
// li.failed, so a change here must be made there too.
std::string statusWord(const DiskRecord& record) {
  return record.played ? "played" : "failed";
}

std::string firstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only A to Z change, whatever the locale; the bytes of longer UTF-8 sequences are left alone,
    // so these stay whole.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct Download {
  bool DiskFiles::*present;
  std::string_view file;
  std::string_view what;
};
// The files stand in the page's own folder, so the bare name serves as the link. The descriptions
// go into the page unescaped and must hold no markup.
constexpr Download kDownloads[] = {
    {&DiskFiles::poster, disk_file::poster, "the final screen as a PNG picture (720x400)"},
    {&DiskFiles::gif, disk_file::gif, "the whole intro as a GIF animation"},
    {&DiskFiles::cast, disk_file::cast, "the whole intro as an asciicast recording"},
    {&DiskFiles::text, disk_file::text, "the screen as text"},
    {&DiskFiles::ans, disk_file::ans, "the screen as ANSI art, with its SAUCE record"},
    {&DiskFiles::xb, disk_file::xb, "the screen as XBin, with the font, palette and SAUCE record"},
    {&DiskFiles::listing, disk_file::listing, "the disk's listing"},
    {&DiskFiles::article, disk_file::article, "the article the intro shows"},
};

constexpr std::string_view kNoPlayer =
    "The player is not part of this gallery: build the web edition (cmake --preset web) "
    "and make the gallery again with --site build-web/site.";

// `text` with every byte that is no part of a well-formed UTF-8 sequence replaced by
// U+FFFD: a file name may be any bytes, and neither JSON nor a page may hold those.
std::string wellFormed(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length. 0 marks a byte that can begin nothing: a continuation byte
    // (80 to BF), C0 and C1, which could only begin overlong forms, and F5 upwards, which would
    // pass U+10FFFF.
    std::size_t length = byte < 0x80                    ? 1
                         : byte >= 0xC2 && byte <= 0xDF ? 2
                         : byte >= 0xE0 && byte <= 0xEF ? 3
                         : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                        : 0;
    // The length is checked against the end first, so a sequence cut short there is not read past
    // it and counts as broken.
    if (length > 1 && i + length <= text.size()) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
      const unsigned char low = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
      bool whole = second >= low && second <= high;
      for (std::size_t k = 2; k < length && whole; ++k) {
        whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (!whole) length = 0;
    } else if (length > 1) {
      length = 0;
    }
    // Only one byte is replaced and reading resumes at the next, so a good character after a
    // broken one is kept: E2 82 41 gives two U+FFFD, then A.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string jsonText(std::string_view raw) {
  const std::string text = wellFormed(raw);
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control character
    // below; unsigned, it goes out unchanged as UTF-8.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || c == '<' || byte == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Both kinds of quote are escaped, so the result fits element text and quoted attributes alike. It
// must be applied only once: a second pass would escape the ampersands of the first.
std::string htmlText(std::string_view raw) {
  const std::string text = wellFormed(raw);
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string manifestJson(std::span<const DiskRecord> records) {
  std::string out = "[";
  bool first = true;
  for (const DiskRecord& r : records) {
    // The separator goes before each record, so none trails the last; without records the result
    // is [].
    out += first ? "\n" : ",\n";
    first = false;
    out += "  {\"source\": " + jsonText(r.source) + ", \"sha256\": " + jsonText(r.sha256) +
           ", \"kind\": " + jsonText(r.kind) + ", \"label\": " + jsonText(r.label) +
           ", \"status\": \"" + statusWord(r) + "\", \"message\": " + jsonText(r.message) +
           ",\n   \"files\": {\"page\": " + jsonText(diskPath(r, disk_file::page));
    // The keys differ from the file names: gif stands for intro.gif in the disk's folder. The page
    // has no flag and is written above for every record.
    const std::pair<bool DiskFiles::*, std::pair<std::string_view, std::string_view>> files[] = {
        {&DiskFiles::poster, {"poster", disk_file::poster}},
        {&DiskFiles::thumbnail, {"thumbnail", disk_file::thumbnail}},
        {&DiskFiles::gif, {"gif", disk_file::gif}},
        {&DiskFiles::cast, {"cast", disk_file::cast}},
        {&DiskFiles::text, {"text", disk_file::text}},
        {&DiskFiles::ans, {"ans", disk_file::ans}},
        {&DiskFiles::xb, {"xb", disk_file::xb}},
        {&DiskFiles::listing, {"listing", disk_file::listing}},
    };
    for (const auto& [present, names] : files) {
      if (!(r.files.*present)) continue;
      out += ", \"" + std::string(names.first) + "\": " + jsonText(diskPath(r, names.second));
    }
    out += "}}";
  }
  return out + (records.empty() ? "]\n" : "\n]\n");
}

// The id ties an entry to its list item, whose data-id holds the same one. Name and screen are
// parted by a newline, which no search word contains, so a word cannot match across the two.
std::string searchIndexEntry(const DiskRecord& r) {
  return "{\"id\": " + jsonText(r.id) +
         ", \"text\": " + jsonText(lowerCase(displayName(r) + "\n" + r.screenText)) + "}";
}

std::string searchIndexJson(std::span<const DiskRecord> records) {
  std::string out = "[";
  bool first = true;
  for (const DiskRecord& r : records) {
    out += first ? "\n" : ",\n";
    first = false;
    out += searchIndexEntry(r);
  }
  return out + (records.empty() ? "]\n" : "\n]\n");
}

std::string indexPage(std::span<const DiskRecord> records, Player player) {
  std::size_t failed = 0;
  for (const DiskRecord& r : records) failed += r.played ? 0 : 1;
  std::string out = head("Gallery of " + std::to_string(records.size()) + " disks", "",
                         "The title screens of the magazine's disks, each with its page.");
  // The search box starts disabled; the script enables it once the search index has loaded.
  out += "<body class=\"gallery-index\">\n<header>\n<h1>Gallery</h1>\n<p id=\"summary\">" +
         std::to_string(records.size()) + " disks, " + std::to_string(records.size() - failed) +
         " played, " + std::to_string(failed) +
         " failed.</p>\n<label for=\"search\">Search the screens</label>\n"
         "<input id=\"search\" type=\"search\" autocomplete=\"off\" disabled>\n"
         "<p id=\"search-status\" role=\"status\"></p>\n</header>\n";
  if (player == Player::absent) out += "<p class=\"note\">" + htmlText(kNoPlayer) + "</p>\n";
  out += "<ul id=\"grid\">\n";
  for (const DiskRecord& r : records) {
    const std::string name = htmlText(displayName(r));
    out += "<li class=\"disk " + statusWord(r) + "\" data-id=\"" + htmlText(r.id) +
           "\">\n<a href=\"" + htmlText(diskPath(r, disk_file::page)) + "\">";
    // 180 by 100 is a quarter of 720 by 400 each way; the stylesheet gives the placeholder the
    // same size, so the grid stays even.
    if (r.files.thumbnail) {
      out += "<img src=\"" + htmlText(diskPath(r, disk_file::thumbnail)) +
             "\" width=\"180\" height=\"100\" alt=\"The title screen of " + name + "\">";
    } else {
      out += "<span class=\"no-picture\">no picture</span>";
    }
    out += "<span class=\"name\">" + name + "</span></a>\n<span class=\"status\">" + statusWord(r) +
           (r.played ? "" : ": " + htmlText(firstLine(r.message))) + "</span>\n</li>\n";
  }
  out += "</ul>\n</body>\n</html>\n";
  return out;
}

// The page stands in disks/ and the record's id, so ../../ reaches OUT and the disk's own files go
// by bare names. `listing` is passed in because the record holds only a flag for it.
std::string diskPage(const DiskRecord& r, std::string_view listing, Player player) {
  // Left raw, unlike the name in indexPage: head and the uses below escape it themselves.
  const std::string name = displayName(r);
  std::string out = head(name + " (" + statusWord(r) + ")", "../../",
                         "The title screen of the disk " + name + ", " + statusWord(r) + ".",
                         r.files.poster ? disk_file::poster : std::string_view());
  out += "<body class=\"gallery-disk\">\n<p><a href=\"../../index.html\">All disks</a></p>\n<h1>" +
         htmlText(name) + "</h1>\n<p>From <code>" + htmlText(r.source) + "</code>, " +
         htmlText(r.kind) + ": " + statusWord(r) + ".</p>\n";
  if (!r.played) {
    out += "<section id=\"failure\">\n<h2>Why it did not play</h2>\n";
    for (std::string_view rest = r.message; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      out += "<p>" + htmlText(rest.substr(0, end)) + "</p>\n";
      // Without the npos case, npos + 1 would wrap to 0, nothing would be removed, and the loop
      // would not end.
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    out += "</section>\n";
  }
  if (r.files.poster) {
    out += "<figure id=\"stage\">\n<img id=\"poster\" src=\"" + std::string(disk_file::poster) +
           "\" width=\"720\" height=\"400\" alt=\"The title screen of " + htmlText(name) + "\">\n";
    // The button needs an article to play and the figure as its stage, so it is made only inside
    // one. Its two paths start from different folders: ../../player/ from this page, the article's
    // ../disks/ from player/ in OUT.
    if (player == Player::present && r.files.article) {
      // The player is the site copied into OUT, given the article extracted here; this
      // page's poster is its still, so it plays at once (poster=0).
      out +=
          "<button id=\"play\" type=\"button\" data-player=\"../../player/index.html?article=../" +
          diskPath(r, disk_file::article) + "&amp;embed=1&amp;poster=0\">Play</button>\n";
    }
    out += "</figure>\n";
  }
  if (player == Player::absent) out += "<p class=\"note\">" + htmlText(kNoPlayer) + "</p>\n";
  // The page is declared English, so the screen's Dutch text carries a lang of its own.
  if (r.files.text) {
    out +=
        "<h2 id=\"screen-heading\">The screen's text</h2>\n"
        "<pre id=\"screen-text\" lang=\"nl\" aria-labelledby=\"screen-heading\">" +
        htmlText(r.screenText) + "</pre>\n";
  }
  if (!r.module.empty()) {
    out +=
        "<h2>The main module's header</h2>\n<pre id=\"module\">" + htmlText(r.module) + "</pre>\n";
  }
  if (r.files.listing) {
    out += "<h2>The listing</h2>\n<pre id=\"listing\">" + htmlText(listing) + "</pre>\n";
  }
  out += "<h2>Downloads</h2>\n<ul id=\"downloads\">\n";
  for (const Download& d : kDownloads) {
    if (!(r.files.*d.present)) continue;
    out += "<li><a href=\"" + std::string(d.file) + "\" download>" + std::string(d.file) +
           "</a>: " + std::string(d.what) + "</li>\n";
  }
  out += "</ul>\n</body>\n</html>\n";
  return out;
}

// The search keeps an item when every typed word occurs somewhere in its text; an empty box has no
// words and so shows all. An item missing from the index counts as empty text. If the fetch or the
// JSON fails, the box stays disabled and the status line gives the reason. Play listens once,
// since its click replaces the stage's whole content, button included, with the frame.
std::string_view galleryScript() {
  return R"js(// The gallery's pages: the index's search, the disk page's Play button. Text is set
// with textContent only; nothing becomes markup.
'use strict';

function searchable(grid, entries) {
  const box = document.getElementById('search');
  const status = document.getElementById('search-status');
  const texts = new Map(entries.map((entry) => [entry.id, entry.text]));
  const items = Array.from(grid.querySelectorAll('li.disk'));
  const filter = () => {
    const words = box.value.toLowerCase().split(/\s+/).filter(Boolean);
    let shown = 0;
    for (const item of items) {
      const text = texts.get(item.dataset.id) ?? '';
      const match = words.every((word) => text.includes(word));
      item.hidden = !match;
      if (match) shown += 1;
    }
    status.textContent = words.length ? `${shown} of ${items.length} disks` : '';
  };
  box.addEventListener('input', filter);
  box.disabled = false;
  filter();
}

function playable(button) {
  button.addEventListener('click', () => {
    const frame = document.createElement('iframe');
    frame.src = button.dataset.player;
    frame.title = 'The intro of this disk, playing';
    frame.width = '720';
    frame.height = '400';
    frame.id = 'player';
    const stage = document.getElementById('stage');
    stage.replaceChildren(frame);
  }, { once: true });
}

document.addEventListener('DOMContentLoaded', () => {
  const grid = document.getElementById('grid');
  if (grid) {
    fetch('search.json')
      .then((response) => response.json())
      .then((entries) => searchable(grid, entries))
      .catch((error) => {
        document.getElementById('search-status').textContent = `No search: ${error.message}`;
      });
  }
  const play = document.getElementById('play');
  if (play) playable(play);
});
)js";
}

// A text screen's blue window with a line of text, as the grid is a shelf of them.
std::string_view galleryIcon() {
  // The icon is loaded as a file of its own, so it needs the xmlns that SVG inside a page could
  // leave out.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
         "<rect width=\"16\" height=\"16\" fill=\"#0000aa\"/>"
         "<rect x=\"3\" y=\"7\" width=\"10\" height=\"2\" fill=\"#ffffff\"/></svg>\n";
}

// A column is at least 190 pixels wide: the 180 of a thumbnail and 5 of padding on each side.
// #stage is positioned so that #play centres over the poster and not over the page.
std::string_view galleryStyle() {
  return R"css(body { font-family: sans-serif; margin: 1em 2em; background: #111; color: #eee; }
a { color: #8cf; }
#grid { list-style: none; padding: 0; display: grid; gap: 1em;
        grid-template-columns: repeat(auto-fill, minmax(190px, 1fr)); }
#grid li { background: #222; padding: 5px; }
#grid li[hidden] { display: none; }
#grid img { display: block; image-rendering: auto; }
#grid .name { display: block; font-weight: bold; overflow-wrap: anywhere; }
#grid .status { display: block; font-size: smaller; }
#grid li.failed .status { color: #f99; }
.no-picture { display: block; width: 180px; height: 100px; background: #333; }
#stage { margin: 0; position: relative; width: 720px; }
#stage img, #stage iframe { display: block; border: 0; image-rendering: pixelated; }
#play { position: absolute; left: 50%; top: 50%; transform: translate(-50%, -50%);
        font-size: 1.5em; padding: 0.4em 1.2em; }
pre { background: #000; padding: 0.5em; overflow-x: auto; }
.note { color: #fc6; }
)css";
}

}  // namespace intro
