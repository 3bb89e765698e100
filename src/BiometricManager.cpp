/*
 * Stands in for a fingerprint reader: `m_disponivel` is never set true, so `iniciar` only reports
 * NaoDisponivel. `parar` only emits Inativo from Aguardar or Lendo, states this class never
 * enters.
 */
#include "BiometricManager.h"

#include "I18n.h"

#include <QDebug>

BiometricManager::BiometricManager(QObject *parent)
    : QObject(parent)
{
    qDebug().noquote() << "BiometricManager: leitor biométrico não detectado (modo stub)";
}

BiometricManager::~BiometricManager()
{
    parar();
}

void BiometricManager::iniciar()
{
    if (m_disponivel)
        mudarEstado(Aguardar, t(QStringLiteral("bio.aguardando")));
    else
        mudarEstado(NaoDisponivel, t(QStringLiteral("bio.indisponivel")));
}

void BiometricManager::parar()
{
    if (m_estado == Aguardar || m_estado == Lendo)
        mudarEstado(Inativo, QString());
}

void BiometricManager::mudarEstado(Estado estado, const QString &mensagem)
{
    m_estado = estado;
    emit estadoMudou(estado, mensagem);
}
