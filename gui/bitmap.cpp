/*
 * Loads the pixels for a resource id and counts the bitmap.
 */
#include "gui/bitmap.h"

CBitmap::CBitmap(long resourceId) : pixels(gui::loadBitmapResource(resourceId)) { ++live; }
