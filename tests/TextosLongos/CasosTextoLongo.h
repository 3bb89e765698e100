#pragma once

#include "BdTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <any>
#include <functional>
#include <memory>

class QScreen;
class QWidget;

// One run of a case: the store, the long text it must put in its field, the
// language and the screen. A case fills the field, builds its screen or
// dialog (or takes the one its previous run kept), shows it, and asks for
// each window it opens to be checked.
struct ContextoTextoLongo {
    BdTeste &bd;          // the seed's store, afresh for every run
    GuiaoDialogos &guiao; // answers the dialogs the case opens, in order
    std::any &guardadas;  // what janelas() keeps for the next run
    QString texto;
    QString idioma;
    QScreen *ecra = nullptr;
    QStringList problemas;
    int verificados = 0;

    // Checks a shown window (a main window, a page's frame or a dialog) as
    // it stands now, and notes what is wrong; with VELMORANTE_CAPTURAS set,
    // keeps a picture of it there.
    void verificar(QWidget *janela, const QString &onde);
    // Lets a change of size climb the window's layouts: a layout request
    // reaches one level of widgets per pass of posted events, so as many
    // passes as the window has levels leave it as it is next drawn, whatever
    // it showed before.
    static void assentar(QWidget *janela);
    // Shows a window filling the screen, as the terminal shows its main
    // window, and waits until it is drawn.
    bool mostrarNoEcra(QWidget &janela);
    // An action for the next dialog: shows it over its parent, checks it,
    // then hands it to `depois` (rejects it when empty).
    GuiaoDialogos::Acao verificarDialogo(const QString &onde, GuiaoDialogos::Acao depois = {});
    // True when a shown text under `raiz` (label, button, field, tab, a
    // drop-down's chosen entry, or a cell of a shown row and column inside
    // its list's viewport) holds the start of the long text: the case put
    // it on screen.
    bool textoPresente(QWidget *raiz) const;

    // The case's windows: `Janelas`, made from the context by the case's
    // first run on this screen and in this language, then kept for its next
    // runs there, each over its own store under the same connection. A run
    // shows them again, and a window shown again reads its data again, as the
    // terminal's windows do when the operator comes back to them: a window is
    // built and laid out once per case, screen and language, not per text.
    template <typename Janelas>
    Janelas &janelas()
    {
        auto *feitas = std::any_cast<std::shared_ptr<Janelas>>(&guardadas);
        if (!feitas)
            feitas = &guardadas.emplace<std::shared_ptr<Janelas>>(std::make_shared<Janelas>(*this));
        return **feitas;
    }
};

// The management window in a frame that stands for the main window, as
// PaginasGestao::mostrarNoEcra shows it.
struct GestaoEmMoldura {
    QWidget moldura;
    GestaoWidget janela;

    explicit GestaoEmMoldura(ContextoTextoLongo &c) : janela(c.bd.db(), &moldura) {}
};

struct CasoTextoLongo {
    QString ecra;  // the screen or dialog
    QString campo; // the stored or typed text that is long
    std::function<void(ContextoTextoLongo &)> correr;
};

// The cases of each area, one source each.
QList<CasoTextoLongo> casosSala();         // order screen, header, table map
QList<CasoTextoLongo> casosVenda();        // login, payment, receipts, tickets, cash, wizard
QList<CasoTextoLongo> casosCatalogo();     // catalogue window and its editors
QList<CasoTextoLongo> casosDispositivos(); // devices, sections, zones and tables settings
QList<CasoTextoLongo> casosGestao();       // management pages, settings and utilities
QList<CasoTextoLongo> casosMensagens();    // message boxes and questions that quote a text
