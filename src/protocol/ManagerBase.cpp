/*
 * Hands the parent to QObject, which ties the manager's lifetime to it.
 */
#include "protocol/ManagerBase.h"

ManagerBase::ManagerBase(QObject* parent) : QObject(parent) {}

ManagerBase::~ManagerBase() = default;
