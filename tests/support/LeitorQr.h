#pragma once

#include <QImage>
#include <QString>

// The text of every QR symbol a real reader (zbarimg) finds in the image;
// empty when it finds none.
QString lerQr(const QImage &imagem);
