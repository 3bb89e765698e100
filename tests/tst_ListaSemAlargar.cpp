#include "EcrasTeste.h"
#include "FolhasGestao.h"
#include "LarguraEcra.h"
#include "ListaSemAlargar.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTest>

// The drop-down list of the editors' forms, on the editing dialogs' sheet:
// a long stored name neither widens its form nor shows cut without a sign.
class TesteListaSemAlargar : public QObject
{
    Q_OBJECT
public:
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void pedeOMesmoComQualquerNome_data();
    void pedeOMesmoComQualquerNome();
    void escolhidaAcabaEmReticencias();
    void abertaMostraCadaNomeInteiro();
};

namespace {
const QString CURTO = QStringLiteral("— Nenhuma —");

// An editing dialog: a name field and the list, holding `nomes`, the last
// one chosen.
struct Formulario {
    QDialog dialogo;
    QLineEdit *campo = new QLineEdit(QStringLiteral("Cozinha"));
    ListaSemAlargar *lista = new ListaSemAlargar;

    explicit Formulario(const QStringList &nomes)
    {
        dialogo.setStyleSheet(FolhasGestao::CSS_DIALOG_FORM);
        auto *form = new QFormLayout(&dialogo);
        form->addRow(QStringLiteral("Nome:"), campo);
        form->addRow(QStringLiteral("Impressora:"), lista);
        lista->addItems(nomes);
        lista->setCurrentIndex(lista->count() - 1);
    }
    bool mostrar(const QSize &ecra)
    {
        dialogo.resize(dialogo.sizeHint());
        return EcrasTeste::mostrarEm(dialogo, EcrasTeste::ecra(ecra));
    }
};
} // namespace

void TesteListaSemAlargar::pedeOMesmoComQualquerNome_data()
{
    QTest::addColumn<QString>("nome");
    for (const int n : {60, 150})
        for (const bool espacos : {true, false})
            QTest::addRow("%d %s", n, espacos ? "words" : "unbroken") << LarguraEcra::textoLongo(n, espacos);
}

// The form asks for the same room whatever the name: a list of short names
// sets the width, a long one changes nothing.
void TesteListaSemAlargar::pedeOMesmoComQualquerNome()
{
    QFETCH(QString, nome);
    Formulario curto({CURTO});
    Formulario longo({CURTO, nome});
    QCOMPARE(longo.lista->sizeHint(), curto.lista->sizeHint());
    QCOMPARE(longo.lista->minimumSizeHint(), curto.lista->minimumSizeHint());
    QCOMPARE(longo.dialogo.sizeHint(), curto.dialogo.sizeHint());
}

// The chosen name is drawn as a plain list of that width draws its start
// followed by "…", not cut at the edge.
void TesteListaSemAlargar::escolhidaAcabaEmReticencias()
{
    const QString nome = LarguraEcra::textoLongo(150, true);
    Formulario longo({CURTO, nome});
    QVERIFY(longo.mostrar(QSize(1024, 768)));
    QStyleOptionComboBox opcao;
    opcao.initFrom(longo.lista);
    const QRect campo = longo.lista->style()->subControlRect(QStyle::CC_ComboBox, &opcao,
                                                              QStyle::SC_ComboBoxEditField, longo.lista);
    const QString encurtado = longo.lista->fontMetrics().elidedText(nome, Qt::ElideRight, campo.width() - 2);
    QVERIFY(encurtado.endsWith(QChar(0x2026)));
    QDialog dialogo;
    dialogo.setStyleSheet(FolhasGestao::CSS_DIALOG_FORM);
    auto *simples = new QComboBox(&dialogo);
    simples->addItems({CURTO, encurtado});
    simples->setCurrentIndex(1);
    simples->setFixedSize(longo.lista->size());
    simples->setFocusPolicy(Qt::NoFocus); // as the list, whose form gives the name field the focus
    QVERIFY(EcrasTeste::mostrarEm(dialogo, EcrasTeste::ecra(QSize(1024, 768))));
    QVERIFY(longo.lista->grab().toImage() == simples->grab().toImage());
}

// Open, the list shows each name whole where the screen has room for it.
void TesteListaSemAlargar::abertaMostraCadaNomeInteiro()
{
    const QString nome = LarguraEcra::textoLongo(80, true);
    Formulario longo({CURTO, nome});
    QVERIFY(longo.mostrar(QSize(1920, 1080)));
    longo.lista->showPopup();
    QAbstractItemView *vista = longo.lista->view();
    QVERIFY(QTest::qWaitForWindowExposed(vista->window()));
    const QModelIndex indice = vista->model()->index(1, 0);
    // Inside the frame that marks the chosen entry, which follows the list's edge.
    const QRect visivel = (vista->visualRect(indice) & vista->viewport()->rect()).adjusted(1, 1, -1, -1);
    QVERIFY(!visivel.isEmpty());
    const QImage mostrado = vista->viewport()->grab(visivel).toImage();
    vista->window()->resize(vista->window()->width() + 600, vista->window()->height());
    QCoreApplication::processEvents();
    const QImage comFolga = vista->viewport()->grab(visivel).toImage();
    longo.lista->hidePopup();
    QVERIFY(mostrado == comFolga);
}

QTEST_MAIN(TesteListaSemAlargar)
#include "tst_ListaSemAlargar.moc"
