#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// A small image to copy, and its PNG as a copy of it holds it.
inline QImage redSquare()
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

inline QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
