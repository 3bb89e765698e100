#pragma once

#include "BiometricManager.h"

#include <QWidget>

class DatabaseManager;
class QGraphicsScene;
class QLabel;
class QPushButton;
class QTimer;

// Animated fingerprint indicator of the login screen.
class FingerprintWidget : public QWidget
{
public:
    explicit FingerprintWidget(QWidget *parent = nullptr);

    void setAtivo(bool a);
    void setErro(bool e);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *timer;
    int fase = 0;
    bool ativo = false;
    bool erro = false;
};

// Screen 0: PIN entry on a touch keypad (or the keyboard), with the
// fingerprint panel beside it.
class LoginWidget : public QWidget
{
    Q_OBJECT
public:
    // Same bound as the wizard and the user editor, so every valid PIN can be typed.
    static constexpr int PIN_MAX = 10;

    explicit LoginWidget(DatabaseManager *db, QWidget *parent = nullptr);

signals:
    void loginSucesso(int operador_id, const QString &operador_nome);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onTeclaPin(const QString &tecla);
    void onApagar();
    void onConfirmar();
    void onBioEstado(BiometricManager::Estado estado, const QString &msg);

private:
    void construirUI();
    QWidget *construirPainelBio();
    QWidget *construirPainelPin();
    QWidget *construirTeclado();
    void atualizarDisplay();
    int espacamentoPin(const QString &texto) const;
    void retraduzir();
    void onImpressaoDetectada(int utilizadorId, const QString &nome);

    DatabaseManager *db;
    BiometricManager *bio;
    QString pin;
    FingerprintWidget *fingerprintWidget = nullptr;
    QLabel *lblBioTitulo = nullptr;
    QLabel *lblBioEstado = nullptr;
    QLabel *lblSubtitulo = nullptr;
    QPushButton *btnEntrar = nullptr;
    QPushButton *btnFechar = nullptr;
    QLabel *lblPin = nullptr;
    QLabel *lblMensagem = nullptr;
    QGraphicsScene *cena = nullptr;
};
