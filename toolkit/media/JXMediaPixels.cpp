#include "toolkit/media/JXMediaPixels.h"

#include "toolkit/core/JXImage.h"

uint32_t* JXImageTarget::pixelsFor(int32_t w, int32_t h) {
    image = JXImage::make(w, h);
    return image ? image->pixels() : nullptr;
}
