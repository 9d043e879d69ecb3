/*
 * Decodes the received bytes when an image is first asked for and keeps the result, so later
 * requests return the held image.
 */
#include "ostrana/core/OvImageData.h"

#include "platform/graphics/Image.h"

std::shared_ptr<const platform::Image> OvImageData::imageDataAsUIImage() {
    if (!image())
        convertToImageDataIfAble();
    return image();
}

void OvImageData::convertToImageDataIfAble() {
    if (!updatedDataAvailable())
        return;
    if (auto made = platform::Image::fromData(url().value_or(""), receivedData()))
        setImage(std::move(made));
}
