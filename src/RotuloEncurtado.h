#pragma once

#include <QLabel>
#include <QStringList>

// A label that shows as much of its text as its width allows and marks the
// cut with "…", so a stored text (a name typed on a physical keyboard, or one
// that came from the central store, has no length limit) never widens its
// row, its page or the window past the screen. A suffix (the table's "  ▼")
// is always shown whole after it; a text of several lines is shortened line
// by line. Set the text with definirTexto(), not setText(), or the whole
// text is lost.
class RotuloEncurtado : public QLabel
{
public:
    // How much width the label asks of its layout.
    enum class Pedido {
        Nada,           // nothing: it takes the room it is given (a stretch factor)
        TextoInteiro,   // its whole text, but it yields all of it when its row is short
        // Its whole text, but no more than half of its row, or than what the
        // row's other texts leave whole when that is more: a short name
        // beside it stays whole and no room stays empty.
        AteMetadeDoPai,
        // Its whole text while its row has the room. When the row is short,
        // the labels of this kind in the row share what its other items
        // leave: a text that fits its share stays whole and the others split
        // the rest evenly, so none is shortened to nothing and no room in the
        // row stays empty while one is shortened.
        RepartidoNaLinha,
    };

    explicit RotuloEncurtado(const QString &texto = QString(), QWidget *pai = nullptr, Pedido pedido = Pedido::Nada,
                             Qt::TextElideMode modo = Qt::ElideRight);

    // A new whole text, shortened to the width the label already has.
    void definirTexto(const QString &texto, const QString &sufixo = QString());
    QString textoInteiro() const { return m_texto; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void changeEvent(QEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    int larguraInteira() const;
    int larguraDasLinhas(const QStringList &linhas) const;
    int larguraEmVolta() const;
    QStringList linhas() const;
    int larguraPedida() const;
    int larguraDosOutros() const;
    int parteNaLinha() const;
    QLayout *linha() const;
    QList<RotuloEncurtado *> repartidosNaLinha() const;
    void avisarLinha();
    void encurtar();

    QString m_texto;
    QString m_sufixo;
    Pedido m_pedido;
    Qt::TextElideMode m_modo;
};
