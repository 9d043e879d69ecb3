#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// An image fetched by its address. Its image is made from the received bytes on first use.
class OvImageData : public OvAbstractServerData {
public:
    OvImageData() { setDataType(static_cast<int>(ServerDataType::Image)); }
    explicit OvImageData(std::optional<std::string> url) : OvImageData() { setUrl(std::move(url)); }
    const char* className() const override { return "OvImageData"; }

    /// The image, made from the received bytes when there is none yet; null when the bytes
    /// are missing or are not a PNG or JPEG.
    std::shared_ptr<const platform::Image> imageDataAsUIImage();
    /// When new bytes are available (`updatedDataAvailable`), makes the image from them and
    /// keeps it; bytes that are not an image leave the image as it was.
    void convertToImageDataIfAble();
};
