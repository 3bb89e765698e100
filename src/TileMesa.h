#pragma once

#include "RegistosSala.h"

#include <QPushButton>

// One table on the table map: a touch tile created once and shown again on
// every refresh. Its look comes from the map's style sheet through the
// "estado" property ("ocupada" or "livre"); it draws its own label so that the
// emoji in it come from a cache of rendered glyphs instead of being decoded
// from the colour font on every paint.
class TileMesa : public QPushButton
{
    Q_OBJECT
public:
    TileMesa(const Mesa &mesa, QWidget *parent);

    // Texts, state and the table the tile stands for, changed only where they differ.
    void mostrar(const Mesa &mesa);
    int mesaId() const { return m_mesaId; }
    QString mesaNome() const { return m_mesaNome; }

    static QString texto(const Mesa &mesa);

signals:
    void mesaEscolhida(int mesa_id, const QString &mesa_nome);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void desenharLinha(QPainter &p, const QString &linha, int y);

    int m_mesaId = 0;
    QString m_mesaNome;
};
