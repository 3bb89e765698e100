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

    // From the cached glyphs: measuring a colour emoji through the font
    // decodes its bitmap every time.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void mesaEscolhida(int mesa_id, const QString &mesa_nome);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void desenharLinha(QPainter &p, const QString &linha, int y);
    int larguraLinha(const QString &linha) const;

    mutable QSize m_tamanho;   // the size hint, until the text, font or style changes
    int m_mesaId = 0;
    QString m_mesaNome;
};
