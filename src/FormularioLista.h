#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QWidget;

// The modal form of a settings list page: fields in a scrolling form, Save and
// Cancel. Callers add their own rows to `campos` when no helper fits.
class FormularioLista
{
public:
    FormularioLista(QWidget *pai, const QString &titulo, const QString &nomeObjeto = QString());

    QLineEdit *texto(const QString &chaveRotulo, const QString &valor, const QString &tituloTeclado);
    QLineEdit *nome(const QString &valor);
    QSpinBox *ordem(int valor);
    QSpinBox *numero(const QString &chaveRotulo, const QString &nomeObjeto, int minimo, int maximo, int valor);
    QCheckBox *caixa(const QString &chaveRotulo, const QString &chaveTexto, bool marcada);
    // The active box exists only for a record that is already stored.
    QCheckBox *ativo(int id, bool marcada);

    // Opens large enough to show every field; a small screen scrolls.
    bool aceite();
    // Takes the size of its fields again, once they have changed.
    void ajustarAoConteudo();
    // The Save / Cancel row, for a window that shows its own pair there.
    QDialogButtonBox *caixaDeBotoes() const;

    QDialog dialogo;
    QFormLayout *campos = nullptr;

private:
    QScrollArea *area = nullptr;
    QWidget *conteudo = nullptr;
    QDialogButtonBox *botoes = nullptr;
};
