/*
 * Gives each non-null picture a handle of its own and finds the picture again by that number.
 * TIcon objects share ownership of an Image, while the map behind Images holds weak pointers and
 * so keeps no picture alive. When the last owner lets go, the Image's destructor removes its
 * entry.
 */
#include "Graphics.h"

#include <map>

struct TIcon::Image {
    explicit Image(const QIcon &picture);
    ~Image();
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    QIcon Picture;
    HICON Handle;
};

namespace {

std::map<HICON, std::weak_ptr<TIcon::Image>> &Images() {
    static std::map<HICON, std::weak_ptr<TIcon::Image>> images;
    return images;
}

// Starts above 0 and grows by 4 with each picture, leaving 0 to mean an icon without one.
HICON NextIconHandle = 0x00020000;

} // namespace

TIcon::Image::Image(const QIcon &picture) : Picture(picture), Handle(NextIconHandle) {
    NextIconHandle += 4;
}

TIcon::Image::~Image() {
    Images().erase(Handle);
}

TIcon::TIcon(const QIcon &picture) {
    if (picture.isNull())
        return;
    FImage = std::make_shared<Image>(picture);
    Images()[FImage->Handle] = FImage;
}

HICON TIcon::Handle() const {
    return FImage ? FImage->Handle : 0;
}

void TIcon::SetHandle(HICON handle) {
    const auto found = Images().find(handle);
    FImage = found == Images().end() ? nullptr : found->second.lock();
}

void TIcon::Assign(const TIcon *source) {
    if (source != this)
        FImage = source ? source->FImage : nullptr;
}

QIcon TIcon::Picture() const {
    return FImage ? FImage->Picture : QIcon();
}

QIcon TIcon::PictureOf(HICON handle) {
    const auto found = Images().find(handle);
    if (found == Images().end())
        return {};
    const auto image = found->second.lock();
    return image ? image->Picture : QIcon();
}
