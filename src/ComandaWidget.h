#pragma once

#include "RegistosSala.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class DatabaseManager;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class RotuloEncurtado;
class RotuloQuebrado;

// Screen 2: the order of one table or of the counter. The catalogue on the
// left as family and item tiles, the order on the right. A table's order is
// its first open account, saved after every change; a counter order lives
// only here.
class ComandaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ComandaWidget(DatabaseManager *db, QWidget *parent = nullptr);

    // Fallback family colours, by the family's position in the catalogue.
    static const QStringList CORES;
    // Default of the setting that names the picture fallback folder.
    static const QString BASE_IMG_PATH;
    static QString chavePastaImagens() { return QStringLiteral("imagens_pasta_base"); }

    void carregarMesa(int mesa_id, const QString &mesa_nome, int operador_id, const QString &operador_nome);
    void retraduzir();

    // The quantity of each line that already counts as sent to production.
    QList<double> confirmadoPorItem() const;
    double calcularTotal() const;
    QString unidadeDoArtigo(int artigoId) const;
    // Shows the order in the list (its rows reused in place) and the total,
    // and saves the table's account.
    void atualizarComanda();
    // Warns and answers false when the operator's role lacks the permission.
    bool verificarPermissao(const QString &grupo);
    void editarQuantidade(int i);
    void editarPrecoUnitario(int i);
    void dialogoComentariosLinha(int i);
    // False, after a box, when the sending was refused; the order stays.
    bool enviarComandaSeccao();

public slots:
    void adicionarArtigo(Artigo artigo);
    void removerLinha(int row);
    void onPagar();
    void mostrarFamilias();
    void mostrarArtigos(int familia_id, QString familia_nome);
    void tentarVoltar();

signals:
    void voltarPedido();
    void irPagar(int conta_id, const QList<ItemComanda> &itens, double total, const QList<int> &consulta_ids);
    void irGestao();
    void irCaixa();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    class LinhaLista;
    class TileFamilia;

    // What a family tile shows.
    struct ConteudoFamilia {
        int id = 0;
        QString nome;
        QString contagem;
        QString cor;
        QString img;
    };

    struct GrupoConfirmado {
        double qtd = 0.0;
        int indicePrimeiro = -1;
        int nLinhas = 0;
    };

    void construirUI();
    QWidget *construirCabecalho();
    QWidget *construirBarraInferior();
    QList<ConteudoFamilia> familiasComArtigos() const;
    QWidget *construirPainelFamilias();
    void mostrarPaginaFamilias();
    void mostrarAvisoCatalogo(bool mostrar);
    void disporTilesFamilias();
    void mostrarTilesEmVista();
    QWidget *construirPainelArtigos();
    QWidget *construirPainelComanda();
    QWidget *construirAvisoConta(QWidget *pai);
    QWidget *construirCartaoInfo();
    QWidget *construirBotoesComanda();
    QWidget *criarTileArtigo(const Artigo &artigo);
    QPixmap carregarImagemTile(const QString &nome) const;

    bool lerCatalogo();
    void lerCatalogoDeNovo();
    void mostrarErroCatalogo();
    bool carregarConta();
    bool contaDisponivel() const;
    bool tentarConta();
    QString textoErroConta() const;
    void mostrarErroConta();
    void mostrarAvisoConta();
    void lerContaDeNovo();
    void mostrarComanda();
    void mostrarLinha(int linha, int indice, const ItemComanda &item, double qtd, bool destaque, bool comComentarios);
    void medirLinha(QListWidgetItem *entrada);
    int linhaSelecionada() const;
    void acaoComentario();
    void acaoLimpar();
    void acaoImprimirConta();

    DatabaseManager *db;
    int mesaId = 0;
    int contaId = 0;
    int operadorId = 1;
    QString mesaNome;
    QString operadorNome;
    QList<ItemComanda> itens;
    QList<int> consultaIds;
    QMap<int, double> confirmadoPorArtigo;
    QList<int> linhaParaItem;
    bool alturasMudaram = false;   // a row changed height since the list was last laid out
    QList<Artigo> artigos;
    QVariantList familiasLidas;
    QString erroCatalogo; // why the catalogue could not be read; empty once it was
    QMap<int, ArtigoSeccaoInfo> mapaSeccoes;
    QString pastaImagensBase;
    QList<TileFamilia *> tilesFamilias; // in the catalogue's order
    QString pastaImagensMostrada;
    QString erroConta; // why the table's account is not available
    QString chaveErroConta; // what could not be done with it: read it, or open one

    QStackedWidget *stackCatalogo = nullptr;
    QLabel *lblFamiliasTitulo = nullptr;
    QScrollArea *areaFamilias = nullptr;
    QWidget *conteudoFamilias = nullptr;
    QGridLayout *grelhaFamilias = nullptr;
    QPushButton *btnLerCatalogo = nullptr; // while the catalogue could not be read
    QGridLayout *grelhaArtigos = nullptr;
    RotuloEncurtado *lblFamiliaTitulo = nullptr;
    RotuloEncurtado *lblMesaCabecalho = nullptr;
    QLabel *lblMesaCaption = nullptr;
    QLabel *lblOperadorCaption = nullptr;
    RotuloEncurtado *lblMesaInfo = nullptr;
    RotuloEncurtado *lblOperadorInfo = nullptr;
    QListWidget *listaComanda = nullptr;
    QWidget *avisoConta = nullptr; // in the list's place while the account is not available
    RotuloQuebrado *lblAvisoConta = nullptr;
    QPushButton *btnLerConta = nullptr;
    QLabel *lblTotalCaption = nullptr;
    QLabel *lblTotal = nullptr;
    QPushButton *btnVoltar = nullptr;
    QPushButton *btnGestao = nullptr;
    QPushButton *btnMesas = nullptr;
    QPushButton *btnComentario = nullptr;
    QPushButton *btnVoltarFamilias = nullptr;
    QPushButton *btnImprimirConta = nullptr;
    QPushButton *btnLimpar = nullptr;
    QPushButton *btnPagar = nullptr;
};
