/*
 * Adds no rule of its own; the inherited checks decide everything.
 */
#include "infosheet/validation/StringValidator.h"

StringValidator::StringValidator(QObject* parent) : InputValidator(parent) {}
