/*
 * Holds a notice's on/off switch, header, text and external address as gadget properties; it
 * starts switched off with null texts.
 */
#pragma once

#include <QObject>
#include <QString>

// Confidentiality notice (CONFIDENTIALITY); kept, not used.
class Confidentiality {
    Q_GADGET
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString headerText MEMBER headerText)
    Q_PROPERTY(QString externUrl MEMBER externUrl)
    Q_PROPERTY(QString text MEMBER text)
public:
    bool enabled = false;
    QString headerText;
    QString externUrl;
    QString text;
};
