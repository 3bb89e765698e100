#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QWidget;

// The modal editor of a list: a framed panel under the main window's header,
// with its title on top, the fields in a scrolling form and Save and Cancel
// at its foot. The settings pages and the catalogue window use it; callers
// add their own rows to `campos` when no helper fits.
class FormularioLista
{
public:
    FormularioLista(QWidget *pai, const QString &titulo, const QString &nomeObjeto = QString());

    // "New item" for a record not stored yet, "Edit item: <name>" otherwise.
    static QString titulo(bool novo, const QString &chaveNovo, const QString &chaveEditar, const QString &nome);

    QLineEdit *texto(const QString &chaveRotulo, const QString &valor, const QString &tituloTeclado);
    QLineEdit *nome(const QString &valor);
    QSpinBox *ordem(int valor);
    QSpinBox *numero(const QString &chaveRotulo, const QString &nomeObjeto, int minimo, int maximo, int valor);
    QCheckBox *caixa(const QString &chaveRotulo, const QString &chaveTexto, bool marcada);
    // The active box exists only for a record that is already stored.
    QCheckBox *ativo(int id, bool marcada);

    // Asked when Save is pressed, with the form still open: false keeps it open.
    void confirmarAntesDeGuardar(std::function<bool()> confirmar);

    // Runs the form, as tall as its fields when the screen allows (a small
    // screen scrolls); true when saved.
    bool aceite();

    QDialog dialogo;
    QFormLayout *campos = nullptr;

private:
    void alinharRotulos();
    void ajustarAoConteudo();

    QScrollArea *area = nullptr;
    QWidget *conteudo = nullptr;
    std::function<bool()> m_confirmar;
};
