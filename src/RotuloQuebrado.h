#pragma once

#include <QLabel>
#include <QStringList>

// A word-wrapped label for a stored text, which has no length limit: a word
// wider than the label breaks too, so no name runs past its edge or widens
// its row, and when the layout gives it fewer lines than the text needs, the
// last line it shows ends in "…". Set the text with definirTexto(), not
// setText(), or the whole text is lost.
class RotuloQuebrado : public QLabel
{
public:
    explicit RotuloQuebrado(const QString &texto = QString(), QWidget *pai = nullptr);

    // The lines `texto` takes at `largura` in `fonte`: broken at blanks, and
    // inside a word only when that word alone is wider. With `maximo` above 0
    // no more than that many, the last ending in "…" when the text goes on.
    static QStringList linhas(const QString &texto, const QFont &fonte, int largura, int maximo = 0);

    void definirTexto(const QString &texto);
    QString textoInteiro() const { return m_texto; }

    // Every line of the whole text at that width, however long it is.
    int heightForWidth(int largura) const override;
    // One letter and one line: a long word does not widen its row.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    QString textoPara(int largura, int maximo) const;
    int larguraDoTexto(int larguraRotulo) const;
    int recuo(Qt::Orientation direcao) const;
    int alturaDeLinhas(int n) const;
    int linhasQueCabem() const;
    void quebrar();

    QString m_texto;
};
