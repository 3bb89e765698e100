/*
 * Finds ink by comparing each pixel's grey level with the background's. colunas scans columns left
 * to right, stops down each column at its first ink pixel, and keeps the first and last columns
 * that held ink.
 */
#include "Tinta.h"

bool Tinta::em(const QImage &imagem, int x, int y, QRgb fundo, int contraste)
{
    return imagem.rect().contains(x, y) && qAbs(qGray(imagem.pixel(x, y)) - qGray(fundo)) > contraste;
}

QPair<int, int> Tinta::colunas(const QImage &imagem, const QRect &area, QRgb fundo, int contraste)
{
    int inicio = -1;
    int fim = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (em(imagem, x, y, fundo, contraste)) {
                if (inicio < 0)
                    inicio = x;
                fim = x;
                break;
            }
    return {inicio, fim};
}
