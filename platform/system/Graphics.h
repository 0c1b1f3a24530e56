#pragma once

#include "Windows.h"

#include <QIcon>

#include <memory>

// An icon object: a picture known to the system by a handle. Copying an
// icon into another shares the picture and its handle, as the system's icons
// are shared; the picture lives while any icon object holds it.
class TIcon {
public:
    TIcon() = default;
    explicit TIcon(const QIcon &picture);
    TIcon(const TIcon &) = delete;
    TIcon &operator=(const TIcon &) = delete;

    // 0 while the icon holds no picture.
    HICON Handle() const;
    // Takes the picture behind a handle; an unknown handle empties the icon.
    void SetHandle(HICON handle);
    // Copies another icon's picture into this one; nullptr empties it.
    void Assign(const TIcon *source);
    bool Empty() const { return !FImage; }
    QIcon Picture() const;

    static QIcon PictureOf(HICON handle);

    struct Image;

private:
    std::shared_ptr<Image> FImage;
};
