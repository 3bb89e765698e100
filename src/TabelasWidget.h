#pragma once

#include "RegistosCatalogo.h"
#include "RegistosOperadores.h"

#include <QList>
#include <QWidget>

#include <functional>

class DatabaseManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class WebSyncClient;

// Screen 5: the catalogue window. Items, families, kitchen comments and
// users, each on its tab with its editor; item and family changes need the
// permission "misc_editar_artigos", the users tab needs a user manager.
class TabelasWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TabelasWidget(DatabaseManager *db, QWidget *parent = nullptr);

    // Used only to upload the image chosen in the item and family editors.
    void setSyncClient(WebSyncClient *cliente);
    void atualizarPermissoes(int operadorId);
    void retraduzir();

    // Modal editors; true when the record was saved. The item's editor is
    // not opened when its families or sections could not be read.
    bool dialogoArtigo(ArtigoGestao &artigo);
    bool dialogoFamilia(FamiliaGestao &familia);
    bool dialogoComentario(ComentarioGestao &comentario);
    bool dialogoUtilizador(UtilizadorGestao &utilizador);

    // Refuses, with the refusal box, what the operator's role forbids, and
    // everything without a database to act on; a right the disk did not give
    // with the disk's text.
    // `recusa`, when given, leads the box of a right that could not be read
    // with the record that was not saved.
    bool verificarPermissao(const QString &permissao, const char *recusa = nullptr);

public slots:
    void atualizarTudo();

signals:
    void voltar();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The texts of a deletion: the question's title and text, and the text's
    // marker for the record's name. A refusal is told as the data layer says it.
    struct TextosEliminacao
    {
        const char *perguntaTitulo;
        const char *pergunta;
        const char *marcador;
    };

    void construirUI();
    void aplicarTextos();
    QWidget *construirArtigos();
    QWidget *construirFamilias();
    QWidget *construirComentarios();
    QWidget *construirUtilizadores();

    void carregarArtigos();
    void aplicarFiltroArtigos();
    void renderArtigosFiltrados(const QList<ArtigoGestao> &artigos);
    int linhaDoCatalogo(const QTableWidget *tabela, const QString &chaveTitulo, const QString &chaveAviso,
                        const char *recusa);
    void eliminarAposPergunta(const TextosEliminacao &textos, const QString &nome,
                              const std::function<bool(QString &)> &apagar, const std::function<void()> &recarregar);
    void eliminarDoCatalogo(const QTableWidget *tabela, const QString &chaveAviso, int colunaNome, const char *recusa,
                            const TextosEliminacao &textos, const std::function<bool(int, QString &)> &apagar);
    void novoArtigo();
    void editarArtigoSel();
    void eliminarArtigoSel();

    void carregarFamilias();
    void novaFamilia();
    void editarFamiliaSel();
    void eliminarFamiliaSel();

    void carregarComentarios();
    void novoComentario();
    void editarComentarioSel();
    void eliminarComentarioSel();
    int comentarioSelecionado(const QString &chaveTitulo, QString &texto);

    void carregarUtilizadores();
    void novoUtilizador();
    void editarUtilizadorSel();
    void eliminarUtilizadorSel();
    bool podeMexerEmUtilizador(int id, const char *recusa);
    // Shows and hides what the rights read allow.
    void aplicarDireitos();

    DatabaseManager *db;
    WebSyncClient *syncClient = nullptr;
    QTabWidget *abas = nullptr;
    int operadorId = 0;
    // The rights as last read, for direitosDe.
    bool gereUtilizadores = false;
    bool editaCatalogo = false;
    int direitosDe = 0;
    QPushButton *btnVoltar = nullptr;
    QLabel *lblTitulo = nullptr;
    QPushButton *btnAtualizar = nullptr;

    QTableWidget *tabelaArtigos = nullptr;
    QPushButton *btnNovoArtigo = nullptr;
    QPushButton *btnEditarArtigo = nullptr;
    QPushButton *btnEliminarArtigo = nullptr;
    QLineEdit *pesquisaArtigo = nullptr;
    QComboBox *filtroFamilia = nullptr;
    QList<ArtigoGestao> artigosCarregados;

    QTableWidget *tabelaFamilias = nullptr;
    QPushButton *btnNovaFamilia = nullptr;
    QPushButton *btnEditarFamilia = nullptr;
    QPushButton *btnEliminarFamilia = nullptr;

    QTableWidget *tabelaComentarios = nullptr;
    QPushButton *btnNovoComentario = nullptr;
    QPushButton *btnEditarComentario = nullptr;
    QPushButton *btnEliminarComentario = nullptr;

    int indiceAbaUtilizadores = -1;
    QLabel *lblInfoUtilizadores = nullptr;
    QTableWidget *tabelaUtilizadores = nullptr;
    QPushButton *btnNovoUtilizador = nullptr;
    QPushButton *btnEditarUtilizador = nullptr;
    QPushButton *btnEliminarUtilizador = nullptr;
};
