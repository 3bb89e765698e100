#pragma once

#include <QObject>
#include <QString>

// The interface a fingerprint reader would drive. No reader is supported on
// this platform, so it always reports that none is available.
class BiometricManager : public QObject
{
    Q_OBJECT
public:
    enum Estado { Inativo = 0, Aguardar, Lendo, Sucesso, ErroLeitura, NaoDisponivel };
    Q_ENUM(Estado)

    explicit BiometricManager(QObject *parent = nullptr);
    ~BiometricManager() override;

    bool disponivel() const { return m_disponivel; }
    Estado estado() const { return m_estado; }
    void iniciar();
    void parar();

signals:
    void estadoMudou(BiometricManager::Estado estado, const QString &mensagem);
    void impressaoDetectada(int utilizador_id, const QString &nome);

private:
    void mudarEstado(Estado estado, const QString &mensagem);

    bool m_disponivel = false;
    Estado m_estado = Inativo;
};
