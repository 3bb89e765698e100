#pragma once

#include <QImage>
#include <QString>

// The text of every QR symbol a real reader (zbarimg) finds in the image;
// empty when it finds none.
QString lerQr(const QImage &imagem);
// The same, on every page of a printed PDF, drawn as a printer would at
// 200 dpi.
QString lerQrImpresso(const QString &pdf);
