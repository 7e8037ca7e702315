#pragma once
// The gallery's own files, made of the disks' records alone: the manifest, the search
// index, the index page with its grid and the page of each disk, and the script and
// style sheet they share. Everything a disk brings (its label, its source's name, its
// message, its screen and listing) reaches a page as text, escaped, never as markup; the
// pages keep the web edition's policy (scripts and styles from the site only, Trusted
// Types), and the script sets text with textContent alone.

#include <span>
#include <string>
#include <string_view>

#include "catalog/disk_record.h"

namespace intro {

// `text` as a JSON string, quotes included; control characters, quote and backslash
// escaped, and "<" too, so that no reader can take it for markup. Bytes that are no
// well-formed UTF-8 (a file name may be any bytes) become U+FFFD, here and in htmlText.
std::string jsonText(std::string_view raw);
// `raw` for HTML content and attribute values: & < > " ' as references.
std::string htmlText(std::string_view raw);

// One record per disk, in the order given (the gallery's name order), with the fields
// source, sha256, kind, label, status ("played" or "failed"), message, and the paths of
// the files made, relative to OUT.
std::string manifestJson(std::span<const DiskRecord> records);

// For the search box: each disk's folder with its label and its screen's text, lower-case;
// a JSON array of searchIndexEntry, one to a line, for a writer that makes it in pieces.
std::string searchIndexJson(std::span<const DiskRecord> records);
std::string searchIndexEntry(const DiskRecord& record);

// Whether the web edition is in OUT (player/), for the Play button.
enum class Player { absent, present };

std::string indexPage(std::span<const DiskRecord> records, Player player);
// `listing` is the disk's --list, `screenText` its screen as .txt.
std::string diskPage(const DiskRecord& record, std::string_view listing, Player player);

// The files beside index.html that every page loads.
inline constexpr std::string_view kScriptName = "gallery.js";
inline constexpr std::string_view kStyleName = "gallery.css";
inline constexpr std::string_view kIconName = "gallery.svg";
std::string_view galleryScript();
std::string_view galleryStyle();
std::string_view galleryIcon();

}  // namespace intro
