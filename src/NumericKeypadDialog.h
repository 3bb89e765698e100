#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class RotuloEncurtado;
class QLineEdit;
class QPushButton;

// Touch keypad for amounts and quantities: an integer part and up to `casas`
// decimals, shown with a decimal comma. A value given at opening is replaced
// by the first digit typed. It never confirms a value of zero or less.
class NumericKeypadDialog : public QDialog
{
    Q_OBJECT
public:
    NumericKeypadDialog(const QString &titulo, double valor, QWidget *parent = nullptr,
                        bool mostrarMoeda = false, int casas = 2);
    ~NumericKeypadDialog() override;

    double valor() const;

    void teclaDigito(int d);
    void tecla00();
    void teclaPonto();
    void teclaApagar();
    void teclaLimpar();

    // Opens the keypad (with currency, two decimals) for the field and writes
    // the accepted value back as "7,00"; true when accepted.
    static bool abrirParaCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                               bool ignorarValorCampo);
    // From now on, pressing the field opens the keypad for it.
    static void ligarAoCampo(QLineEdit *campo, const QString &titulo, QWidget *parent);

    // Confirms only a value above zero; otherwise warns and stays open.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void preencher(double valor);
    void construirPainel(const QString &titulo);
    QPushButton *criarTeclaPonto();
    void recomecarSeSubstituir();
    QString textoVisor() const;
    void render();

    qint64 parteInteira = 0;
    QString decimais;
    bool modoDecimal = false;
    bool mostrarMoeda = false;
    int casas = 2;
    QLabel *visor = nullptr;
    bool substituir = false;
};

// Touch keypad for digit strings (PINs, tax numbers): the text stays a string
// and holds at most `maxDigitos` digits.
class TextoNumericoDialog : public QDialog
{
    Q_OBJECT
public:
    TextoNumericoDialog(const QString &titulo, const QString &textoInicial, QWidget *parent,
                        int maxDigitos, bool mascarar = false);
    ~TextoNumericoDialog() override;

    QString texto() const { return m_texto; }

    void teclaDigito(int d);
    void teclaApagar();
    void teclaLimpar();

    static bool abrirParaCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                               int maxDigitos);
    static void ligarAoCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                             int maxDigitos);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void construirPainel(const QString &titulo);
    void render();

    QString m_texto;
    int maxDigitos = 0;
    QLabel *visor = nullptr;
    bool mascarar = false;
};

// Touch keyboard for free text with an optional maximum length (0 or less: none).
class AlfanumericoKeypadDialog : public QDialog
{
    Q_OBJECT
public:
    AlfanumericoKeypadDialog(const QString &titulo, const QString &textoInicial, QWidget *parent,
                             int maxLen);
    ~AlfanumericoKeypadDialog() override;

    QString texto() const { return m_texto; }

    void inserirTexto(const QString &s);
    void teclaApagar();
    void teclaEspaco();
    void alternarMaiusculas();
    void atualizarLegendasTeclas();
    void render();

    static bool abrirParaCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                               int maxLen);
    static void ligarAoCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                             int maxLen);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void construirPainel(const QString &titulo);
    QWidget *construirGrelha();
    QPushButton *criarTeclaLetra(const QString &letra);
    QPushButton *criarTeclaCaracter(const QString &caracter);

    QString m_texto;
    int maxLen = 0;
    bool maiusculas = false;
    RotuloEncurtado *visor = nullptr;
    QPushButton *teclaMaiusculas = nullptr;
    QList<QPushButton *> teclasLetra;
};
