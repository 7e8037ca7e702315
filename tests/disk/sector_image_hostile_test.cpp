#include "disk/sector_image.h"
