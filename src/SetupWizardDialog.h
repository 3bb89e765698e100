#pragma once

#include "RegistosOperadores.h"

#include <QDialog>
#include <QList>
#include <QString>

class DatabaseManager;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

// First start of a new store: language and fiscal module, the administrator,
// and the zones with their tables. Its texts are fixed and trilingual, since
// nobody has chosen a language yet. Accepted only when everything was written,
// the set-up mark last.
class SetupWizardDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SetupWizardDialog(DatabaseManager *db, QWidget *parent = nullptr);
    ~SetupWizardDialog() override;

    // One zone row of step 3, in the order the zones are written.
    struct LinhaZona
    {
        QWidget *linha = nullptr;
        QLineEdit *nome = nullptr;
        QSpinBox *mesas = nullptr;
        QPushButton *remover = nullptr;
    };

private:
    QWidget *construirPassoIdiomaModulo();
    QWidget *construirPassoUtilizador();
    QWidget *construirPassoZonas();
    bool bloquearModuloSeHaVendas(QString &erro);
    void adicionarLinhaZona(const QString &nome, int mesas);
    void removerLinhaZona(QWidget *linha);
    void atualizarBotoesRemover();
    void ajustarAltura();
    void atualizarNavegacao();
    void irParaPasso(int indice);
    void mostrarErro(int passo, const QString &texto);
    void limparErro();
    bool utilizadorValido();
    void seguinteClicado();
    void voltarClicado();
    void concluirClicado();
    QString moduloEscolhido() const;
    bool registoAdministrador(const QString &idioma, UtilizadorGestao &u, QString &erro);

    DatabaseManager *m_db = nullptr;
    QStackedWidget *m_passos = nullptr;
    QLabel *m_lblPasso = nullptr;
    QButtonGroup *m_grupoIdioma = nullptr;
    QButtonGroup *m_grupoModulo = nullptr;
    QLineEdit *m_nome = nullptr;
    QLineEdit *m_pin = nullptr;
    QLineEdit *m_pinConfirmar = nullptr;
    QVBoxLayout *m_layoutZonas = nullptr;
    QScrollArea *m_areaZonas = nullptr;
    QList<LinhaZona> m_zonas;
    QLabel *m_lblErro = nullptr;
    QPushButton *m_btnVoltar = nullptr;
    QPushButton *m_btnSeguinte = nullptr;
    // The height the dialog opened with: it never goes below it.
    int m_alturaInicial = 0;
    // The module stored when the store already has sales: it may not change.
    QString m_moduloBloqueado;
    // The user turned into the administrator, kept so a retry updates the
    // same one: -1 before the first choice, 0 for a user to insert.
    int m_administradorId = -1;
};
