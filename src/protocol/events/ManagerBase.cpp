/*
 * A non-null parent passed to QObject deletes the manager along with itself.
 */
#include "protocol/events/ManagerBase.h"

ManagerBase::ManagerBase(QObject* parent) : QObject(parent) {}

ManagerBase::~ManagerBase() = default;
