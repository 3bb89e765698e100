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
    static constexpr int ALTURA = 110;

    TileMesa(const Mesa &mesa, QWidget *parent);

    // Texts, state and the table the tile stands for, changed only where they differ.
    void mostrar(const Mesa &mesa);
    int mesaId() const { return m_mesaId; }
    QString mesaNome() const { return m_mesaNome; }

    static QString texto(const Mesa &mesa);
    // The lines the tile draws, each with the emoji it starts with.
    QStringList linhasDesenhadas() const;

    // As wide as its column, whatever the text; always ALTURA high.
    QSize sizeHint() const override;

signals:
    void mesaEscolhida(int mesa_id, const QString &mesa_nome);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One line as drawn: the emoji its text line starts with, on the first
    // of the pieces the line is wrapped into, and the text.
    struct LinhaDesenhada
    {
        QString emoji;
        QString texto;
    };
    const QList<LinhaDesenhada> &linhas() const;
    QRect areaDoTexto() const;
    int larguraEmoji(const QString &emoji) const;

    mutable QList<LinhaDesenhada> m_linhas;   // until the text, font, style or width changes
    int m_mesaId = 0;
    QString m_mesaNome;
};
