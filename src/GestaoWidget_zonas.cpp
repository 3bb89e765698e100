// The zones and tables pages of the settings. Unlike every other settings
// page they never write locally: each change goes to the central server, the
// catalogue is pulled back, and the lists are read again from the local data.
#include "GestaoWidget.h"

#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FolhasGestao.h"
#include "FormularioLista.h"
#include "I18n.h"
#include "ListaSemAlargar.h"
#include "RegistoComId.h"
#include "NumericKeypadDialog.h"
#include "WebSyncClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Upper bound of the order spin boxes in both the zone and the table dialogs; their lower bound is
// 0.
const int ORDEM_MAX = 999;
// Seat range offered by the table dialog's spin box, from 1 to 99.
const int LUGARES_MIN = 1;
const int LUGARES_MAX = 99;

// The item is created without a parent and setItem hands it to the table, which then owns and
// deletes it.
QTableWidgetItem *centrada(const QString &texto)
{
    auto *item = new QTableWidgetItem(texto);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Text for the state column of both lists, in the operator's current language.
QString estado(bool ativo)
{
    return t(ativo ? QStringLiteral("gestao.estado_ativo") : QStringLiteral("gestao.estado_inativo"));
}

// One above the highest order, counting from 0.
template<typename Registo>
int ordemSeguinte(const QList<Registo> &registos)
{
    // Starting at 0 makes an empty list yield 1, and any negative order is ignored. With orders 3,
    // 7 and 5 the result is 8.
    int maior = 0;
    for (const Registo &r : registos)
        maior = std::max(maior, r.ordem);
    return maior + 1;
}

// What a zone's and a table's boxes say first.
const char *const ZONA_NAO_GUARDADA = "gestao.zona_nao_guardada";
// These keys also open the box for a failed list read and for a change the server refused. A
// failed pull after an accepted change uses its own key instead.
const char *const MESA_NAO_GUARDADA = "gestao.mesa_nao_guardada";

// The box's text: what became of the change, then why.
QString comDesfecho(const char *chave, const QString &erro)
{
    // The translated key is expected to carry an {erro} placeholder, which takes the reason.
    return t(QString::fromLatin1(chave), {{QStringLiteral("erro"), erro}});
}

// Says so when the name was left blank.
bool nomePreenchido(QWidget *pai, const QString &nome)
{
    // Callers pass the text already trimmed, so a name made only of spaces counts as blank here.
    if (!nome.isEmpty())
        return true;
    Dialogos::avisar(pai, t(QStringLiteral("comum.erro")), t(QStringLiteral("gestao.campo_nome")));
    return false;
}

// A new record placed after the last one, through its dialog; true when saved.
template<typename Registo, typename Dialogo>
bool criadoNoFim(const QList<Registo> &existentes, Dialogo dialogo)
{
    // Only the order is set here. The dialog and gravarNoServidor treat an id below 1 as a
    // creation, so the other fields keep the record's defaults.
    Registo novo;
    novo.ordem = ordemSeguinte(existentes);
    return dialogo(novo);
}

} // namespace

QWidget *GestaoWidget::construirConfigZonasMesas()
{
    // The tab order matters: retraduzirZonasMesas renames tab 0 as zones and tab 1 as tables.
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabsZonasMesas = new QTabWidget;
    tabsZonasMesas->setObjectName(QStringLiteral("tabsZonasMesas"));
    tabsZonasMesas->setStyleSheet(FolhasGestao::CSS_TABS_CONFIG);
    tabsZonasMesas->addTab(construirConfigZonasLista(), t(QStringLiteral("gestao.config_tab_zonas")));
    tabsZonasMesas->addTab(construirConfigMesasLista(), t(QStringLiteral("gestao.config_tab_mesas")));
    layout->addWidget(tabsZonasMesas, 1);
    return pagina;
}

QWidget *GestaoWidget::construirConfigZonasLista()
{
    QWidget *pagina = construirPaginaLista(
        paginaZonas, QStringLiteral("gestao.config_zonas_mesas_info"), QStringLiteral("gestao.nova_zona"),
        {QStringLiteral("gestao.col_nome"), QStringLiteral("gestao.config_col_n_mesas"),
         QStringLiteral("gestao.config_col_ordem"), QStringLiteral("gestao.col_estado")},
        0);
    // The page's object name.
    pagina->setObjectName(QStringLiteral("paginaZonas"));
    connect(paginaZonas.btnNovo, &QPushButton::clicked, this, &GestaoWidget::novaZona);
    connect(paginaZonas.btnEditar, &QPushButton::clicked, this, &GestaoWidget::editarZonaSel);
    connect(paginaZonas.btnEliminar, &QPushButton::clicked, this, &GestaoWidget::eliminarZonaSel);
    // Double-clicking a row does the same as the edit button.
    connect(paginaZonas.tabela, &QTableWidget::cellDoubleClicked, this, &GestaoWidget::editarZonaSel);
    return pagina;
}

QWidget *GestaoWidget::construirConfigMesasLista()
{
    QWidget *pagina = construirPaginaLista(
        paginaMesas, QStringLiteral("gestao.config_zonas_mesas_info"), QStringLiteral("gestao.nova_mesa_config"),
        {QStringLiteral("gestao.col_nome"), QStringLiteral("gestao.config_col_zona"),
         QStringLiteral("gestao.config_col_lugares"), QStringLiteral("gestao.config_col_ordem"),
         QStringLiteral("gestao.col_estado")},
        0);
    pagina->setObjectName(QStringLiteral("paginaMesas"));
    connect(paginaMesas.btnNovo, &QPushButton::clicked, this, &GestaoWidget::novaMesaConfig);
    connect(paginaMesas.btnEditar, &QPushButton::clicked, this, &GestaoWidget::editarMesaConfigSel);
    connect(paginaMesas.btnEliminar, &QPushButton::clicked, this, &GestaoWidget::eliminarMesaConfigSel);
    connect(paginaMesas.tabela, &QTableWidget::cellDoubleClicked, this, &GestaoWidget::editarMesaConfigSel);
    return pagina;
}

void GestaoWidget::retraduzirZonasMesas()
{
    // The tabs exist only once the page is built. The list pages are retranslated either way.
    if (tabsZonasMesas) {
        tabsZonasMesas->setTabText(0, t(QStringLiteral("gestao.config_tab_zonas")));
        tabsZonasMesas->setTabText(1, t(QStringLiteral("gestao.config_tab_mesas")));
    }
    retraduzirPaginaLista(paginaZonas);
    retraduzirPaginaLista(paginaMesas);
}

void GestaoWidget::carregarConfigZonas()
{
    // Before the page is built, or without a database, the reload does nothing. The row count is
    // set first and every cell of each row is replaced, so rows beyond the new count disappear.
    QTableWidget *tabela = paginaZonas.tabela;
    if (!tabela || !db)
        return;
    const QList<ZonaInfo> zonas = db->listarZonasInfo();
    tabela->setRowCount(zonas.size());
    for (int r = 0; r < zonas.size(); ++r) {
        const ZonaInfo &z = zonas.at(r);
        auto *nome = new QTableWidgetItem(z.nome);
        // The record's id travels on the name cell, in Qt::UserRole; the other cells carry only
        // text.
        nome->setData(Qt::UserRole, z.id);
        tabela->setItem(r, 0, nome);
        tabela->setItem(r, 1, centrada(QString::number(z.nMesas)));
        tabela->setItem(r, 2, centrada(QString::number(z.ordem)));
        tabela->setItem(r, 3, centrada(estado(z.ativo)));
    }
}

void GestaoWidget::carregarConfigMesasConfig()
{
    QTableWidget *tabela = paginaMesas.tabela;
    if (!tabela || !db)
        return;
    const QList<MesaInfo> mesas = db->listarMesasInfo();
    tabela->setRowCount(mesas.size());
    for (int r = 0; r < mesas.size(); ++r) {
        const MesaInfo &m = mesas.at(r);
        auto *nome = new QTableWidgetItem(m.nome);
        nome->setData(Qt::UserRole, m.id);
        tabela->setItem(r, 0, nome);
        // A zone id of 0 means the table has no zone, so the "none" text is shown instead of a
        // zone name.
        tabela->setItem(r, 1, new QTableWidgetItem(m.zonaId != 0 ? m.zonaNome
                                                                 : t(QStringLiteral("gestao.campo_zona_nenhuma"))));
        tabela->setItem(r, 2, centrada(QString::number(m.lugares)));
        tabela->setItem(r, 3, centrada(QString::number(m.ordem)));
        tabela->setItem(r, 4, centrada(estado(m.ativo)));
    }
}

// Every action of these pages needs the central server; without a link
// nothing else is looked at, not even the selection.
bool GestaoWidget::servidorZonasMesasLigado()
{
    // Same test as in the utilities tab: a client must exist and be configured.
    if (syncClient && syncClient->configurado())
        return true;
    Dialogos::informar(this, t(QStringLiteral("gestao.sync_titulo_msg")),
                       t(QStringLiteral("gestao.sync_nao_configurado_msg")));
    return false;
}

// The accepted change comes back only through the pull; a failed pull is
// said, after what the server did, but the change counts as done.
void GestaoWidget::puxarCatalogoZonasMesas(const char *semCatalogo)
{
    // A failed pull does not undo the server's change. Only a warning is shown, worded by the
    // caller's key.
    QString erro;
    if (!syncClient->receberCatalogo(erro))
        Dialogos::avisar(this, t(QStringLiteral("gestao.sync_titulo_msg")), comDesfecho(semCatalogo, erro));
}

bool GestaoWidget::eliminarNoServidor(const PaginaLista &pagina, const TextosEliminar &textos,
                                      const TextosNoServidor &desfecho, const std::function<bool(int, QString &)> &apagar)
{
    // An id of 0 ends the delete before any question is asked.
    const int id = idSelecionado(pagina, t(QString::fromLatin1(textos.semSelecaoTitulo)),
                                 QString::fromLatin1(textos.selecionar));
    if (id == 0)
        return false;
    // The name shown in the question comes from column 0 of the current row.
    const QString nome = pagina.tabela->item(pagina.tabela->currentRow(), 0)->text();
    if (!perguntarSimNao(this, t(QString::fromLatin1(textos.perguntaTitulo)),
                         t(QString::fromLatin1(textos.pergunta), {{QStringLiteral("nome"), nome}}), false))
        return false;
    QString erro;
    // An empty reason gets the generic failure text. A reason from the server is shown after the
    // "not deleted" outcome.
    if (!apagar(id, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("comum.erro")),
                         erro.isEmpty() ? t(QString::fromLatin1(textos.falha)) : comDesfecho(desfecho.recusada, erro));
        return false;
    }
    // Returns true even when this pull fails, so callers reload their lists in any case.
    puxarCatalogoZonasMesas(desfecho.semCatalogo);
    return true;
}

int GestaoWidget::idParaEditarNoServidor(const PaginaLista &pagina, const QString &chaveSelecionar)
{
    // The link is checked before the selection, so without a server nothing else is looked at.
    if (!servidorZonasMesasLigado() || !pagina.tabela || !db)
        return 0;
    return idSelecionado(pagina, t(QStringLiteral("gestao.editar")), chaveSelecionar);
}

bool GestaoWidget::gravarNoServidor(int &id, const TextosNoServidor &desfecho,
                                    const std::function<bool(int &, QString &)> &criar,
                                    const std::function<bool(QString &)> &editar)
{
    QString erro;
    bool ok;
    // An id below 1 means a new record. The id the server returns is written back only on success,
    // so after a refusal the record still counts as new. For example, a creation that returns 12
    // leaves zona.id at 12.
    if (id < 1) {
        int novoId = 0;
        ok = criar(novoId, erro);
        if (ok)
            id = novoId;
    } else {
        ok = editar(erro);
    }
    if (!ok) {
        Dialogos::avisar(this, t(QStringLiteral("comum.erro")), comDesfecho(desfecho.recusada, erro));
        return false;
    }
    // Reached only after the server accepted the change.
    puxarCatalogoZonasMesas(desfecho.semCatalogo);
    return true;
}

// ---- Zones ----

void GestaoWidget::novaZona()
{
    // The zones are read here only to place the new one after the last order. A failed read stops
    // the chain, and the dialog never opens.
    if (!servidorZonasMesasLigado() || !db)
        return;
    QList<ZonaInfo> zonas;
    QString erro;
    // The short-circuit chain reloads the list only after a read that worked and a dialog that
    // saved.
    if (listaLida(db->listarZonasInfo(zonas, erro), erro, ZONA_NAO_GUARDADA)
        && criadoNoFim(zonas, [this](ZonaInfo &nova) { return dialogoZona(nova); }))
        carregarConfigZonas();
}

void GestaoWidget::editarZonaSel()
{
    // A result of 0 covers no link, no table, no database or no selection.
    const int id = idParaEditarNoServidor(paginaZonas, QStringLiteral("gestao.selecionar_zona"));
    if (id == 0)
        return;
    QList<ZonaInfo> zonas;
    QString erro;
    ZonaInfo zona;
    // The record is taken from the list just read, not from the table's cells. The dialog
    // therefore starts from the current local data, and a record gone since the list was drawn
    // stops the edit.
    if (listaLida(db->listarZonasInfo(zonas, erro), erro, ZONA_NAO_GUARDADA) && registoComId(zonas, id, zona)
        && dialogoZona(zona))
        carregarConfigZonas();
}

void GestaoWidget::eliminarZonaSel()
{
    // The link is checked here as well, before eliminarNoServidor looks at the selection.
    if (!servidorZonasMesasLigado() || !paginaZonas.tabela)
        return;
    if (!eliminarNoServidor(paginaZonas,
                            {"gestao.eliminar_zona_titulo", "gestao.selecionar_zona", "gestao.eliminar_zona_titulo",
                             "gestao.eliminar_zona_msg", "gestao.erro_eliminar_zona"},
                            {"gestao.zona_nao_eliminada", "gestao.zona_eliminada_sem_catalogo"},
                            [this](int id, QString &erro) { return syncClient->zonaApagar(id, erro); }))
        return;
    // Tables of a deleted zone lose it: both lists change.
    carregarConfigZonas();
    // The tables list is reloaded because a deleted zone changes the zone column of its tables.
    carregarConfigMesasConfig();
}

bool GestaoWidget::dialogoZona(ZonaInfo &zona)
{
    // A zone id of 0 selects the "new" title; any other id selects the "edit" title.
    FormularioLista form(this,
                         t(zona.id == 0 ? QStringLiteral("gestao.nova_zona_titulo") : QStringLiteral("gestao.editar_zona_titulo")),
                         QStringLiteral("dialogoZona"));
    QLineEdit *nome = form.nome(zona.nome);
    // The order spin box starts from the record's own order, which for a new zone is one above the
    // highest.
    QSpinBox *ordem = form.numero(QStringLiteral("gestao.config_col_ordem"), QStringLiteral("campoOrdem"), 0, ORDEM_MAX,
                                  zona.ordem);
    QCheckBox *ativo = form.ativo(zona.id, zona.ativo);
    if (!form.aceite())
        return false;
    // The name is trimmed before it is checked and before it is sent.
    const QString texto = nome->text().trimmed();
    if (!nomePreenchido(this, texto))
        return false;
    // The lambdas capture the form's widgets by reference. This works because gravarNoServidor
    // calls them at once, while the form is still alive. A creation sends no active flag; an edit
    // does.
    return gravarNoServidor(
        zona.id, {ZONA_NAO_GUARDADA, "gestao.zona_guardada_sem_catalogo"},
        [&](int &novoId, QString &erro) { return syncClient->zonaCriar(texto, ordem->value(), novoId, erro); },
        [&](QString &erro) {
            return syncClient->zonaEditar(zona.id, texto, ordem->value(), ativo->isChecked(), erro);
        });
}

// ---- Tables ----

void GestaoWidget::novaMesaConfig()
{
    // The same steps as for a new zone, with the table list and its keys.
    if (!servidorZonasMesasLigado() || !db)
        return;
    QList<MesaInfo> mesas;
    QString erro;
    if (listaLida(db->listarMesasInfo(mesas, erro), erro, MESA_NAO_GUARDADA)
        && criadoNoFim(mesas, [this](MesaInfo &nova) { return dialogoMesaConfig(nova); }))
        carregarConfigMesasConfig();
}

void GestaoWidget::editarMesaConfigSel()
{
    // A result of 0 covers no link, no table, no database or no selection.
    const int id = idParaEditarNoServidor(paginaMesas, QStringLiteral("gestao.selecionar_mesa"));
    if (id == 0)
        return;
    QList<MesaInfo> mesas;
    QString erro;
    MesaInfo mesa;
    // The table is edited from the freshly read local record, found by its id.
    if (listaLida(db->listarMesasInfo(mesas, erro), erro, MESA_NAO_GUARDADA) && registoComId(mesas, id, mesa)
        && dialogoMesaConfig(mesa))
        carregarConfigMesasConfig();
}

void GestaoWidget::eliminarMesaConfigSel()
{
    if (!servidorZonasMesasLigado() || !paginaMesas.tabela)
        return;
    // Only the tables list is reloaded; deleting a table leaves the zones' table counts to the
    // next zone reload.
    if (eliminarNoServidor(paginaMesas,
                           {"gestao.eliminar_mesa_titulo", "gestao.selecionar_mesa", "gestao.eliminar_mesa_titulo",
                            "gestao.eliminar_mesa_msg", "gestao.erro_eliminar_mesa"},
                           {"gestao.mesa_nao_eliminada", "gestao.mesa_eliminada_sem_catalogo"},
                           [this](int id, QString &erro) { return syncClient->mesaApagar(id, erro); }))
        carregarConfigMesasConfig();
}

bool GestaoWidget::dialogoMesaConfig(MesaInfo &mesa)
{
    // The table's zone is chosen from these.
    QList<ZonaInfo> zonas;
    QString erroZonas;
    // The zone list is read before the form is built. If it fails, the dialog never opens and
    // nothing is sent.
    if (!listaLida(db->listarZonasInfo(zonas, erroZonas), erroZonas, MESA_NAO_GUARDADA))
        return false;
    FormularioLista form(this,
                         t(mesa.id == 0 ? QStringLiteral("gestao.nova_mesa_titulo") : QStringLiteral("gestao.editar_mesa_titulo")),
                         QStringLiteral("dialogoMesa"));
    QLineEdit *nome = form.nome(mesa.nome);
    auto *zona = new ListaSemAlargar;
    zona->setObjectName(QStringLiteral("campoZona"));
    // Entry 0 stands for "no zone", with data 0. It stays selected when the table's zone is not
    // among those read.
    zona->addItem(t(QStringLiteral("gestao.campo_zona_nenhuma")), 0);
    for (const ZonaInfo &z : zonas) {
        zona->addItem(z.nome, z.id);
        // The current index is set before the signal is connected below, so this preselection
        // neither marks a choice nor proposes a name.
        if (z.id == mesa.zonaId)
            zona->setCurrentIndex(zona->count() - 1);
    }
    form.campos->addRow(t(QStringLiteral("gestao.campo_zona")), zona);
    QSpinBox *lugares = form.numero(QStringLiteral("gestao.campo_lugares"), QStringLiteral("campoLugares"), LUGARES_MIN,
                                    LUGARES_MAX, mesa.lugares);
    QSpinBox *ordem = form.numero(QStringLiteral("gestao.config_col_ordem"), QStringLiteral("campoOrdem"), 0, ORDEM_MAX,
                                  mesa.ordem);
    // The multi-account flag is sent on both create and edit.
    auto *multiConta = new QCheckBox(t(QStringLiteral("gestao.campo_multi_conta")));
    multiConta->setObjectName(QStringLiteral("campoMultiConta"));
    multiConta->setChecked(mesa.multiConta);
    form.campos->addRow(QString(), multiConta);
    QCheckBox *ativo = form.ativo(mesa.id, mesa.ativo);

    // A zone gone from the local data cannot be shown; untouched, the table
    // keeps it rather than being moved out of it on the server.
    const bool zonaPerdida = mesa.zonaId > 0 && zona->currentData().toInt() != mesa.zonaId;
    // Set by any change of the zone after the form opens, even a change back to the original
    // entry.
    bool zonaEscolhida = false;
    // Remembers the last name proposed, so a later zone change can replace a proposal but never a
    // name the operator typed.
    QString ultimaProposta;
    const int mesaId = mesa.id;
    // The connection ends with the dialog, its context object. It captures locals by reference,
    // which exist for as long as the dialog runs.
    QObject::connect(zona, &QComboBox::currentIndexChanged, &form.dialogo, [&, this] {
        zonaEscolhida = true;
        const int zonaId = zona->currentData().toInt();
        // "No zone" proposes no name, and neither does a zone whose name is blank.
        if (zonaId < 1)
            return;
        const auto it = std::find_if(zonas.cbegin(), zonas.cend(), [zonaId](const ZonaInfo &z) { return z.id == zonaId; });
        if (it == zonas.cend() || it->nome.isEmpty())
            return;
        // The tables are read again at the moment of the change, through the overload without an
        // error text. The table being edited is left out of the count.
        const QList<MesaInfo> mesas = db->listarMesasInfo();
        const auto outras = std::count_if(mesas.cbegin(), mesas.cend(), [zonaId, mesaId](const MesaInfo &m) {
            return m.zonaId == zonaId && m.id != mesaId;
        });
        // For example, three other tables in zone "Sala" give the proposal "Sala 4".
        const QString proposta = QStringLiteral("%1 %2").arg(it->nome).arg(outras + 1);
        // The name is replaced only when the field is blank or still holds the previous proposal.
        if (nome->text().trimmed().isEmpty() || nome->text() == ultimaProposta) {
            nome->setText(proposta);
            ultimaProposta = proposta;
        }
    });

    if (!form.aceite())
        return false;
    const QString texto = nome->text().trimmed();
    if (!nomePreenchido(this, texto))
        return false;
    // Example: a table in zone 7, which is missing locally, opens on "none" (0). If the zone is
    // left untouched, 7 is sent. If the operator picks "none" or another zone, that choice is
    // sent.
    const int zonaId = zonaPerdida && !zonaEscolhida ? mesa.zonaId : zona->currentData().toInt();
    return gravarNoServidor(
        mesa.id, {MESA_NAO_GUARDADA, "gestao.mesa_guardada_sem_catalogo"},
        [&](int &novoId, QString &erro) {
            // A creation sends no active flag; only mesaEditar passes ativo.
            return syncClient->mesaCriar(texto, lugares->value(), zonaId, ordem->value(), multiConta->isChecked(),
                                         novoId, erro);
        },
        [&](QString &erro) {
            return syncClient->mesaEditar(mesa.id, texto, lugares->value(), zonaId, ordem->value(), ativo->isChecked(),
                                          multiConta->isChecked(), erro);
        });
}
