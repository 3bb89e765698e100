#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// Money text of the cash dialogs and receipts: currency symbol, two decimals,
// decimal comma, no grouping; a minus sign follows the symbol (€-5,00).
QString eur(double valor);

// Touch pad for one amount of money (no sign, at most two decimals), with an
// optional mandatory reason. Starts at zero; also answers a physical keyboard.
class CaixaValorDialog : public QDialog
{
    Q_OBJECT
public:
    CaixaValorDialog(const QString &titulo, const QString &subtitulo, bool pedirMotivo, QWidget *parent,
                     bool permitirZero);

    double valor() const;
    QString motivo() const;

    void keyPressEvent(QKeyEvent *evento) override;
    void accept() override;

    void teclaDigito(int digito);
    void tecla00();
    void teclaPonto();
    void teclaApagar();
    void teclaLimpar();

private:
    QWidget *construirPainel(const QString &titulo, const QString &subtitulo);
    QWidget *construirTeclas();
    QWidget *construirBotoes();
    void encaixarNaCena(QWidget *painel);
    void render();

    qint64 parteInteira = 0;
    QString decimais;
    bool modoDecimal = false;
    bool pedirMotivo = false;
    bool permitirZero = false;
    QLabel *visor = nullptr;
    QLineEdit *campoMotivo = nullptr;
    bool pressaoLonga = false;
};
