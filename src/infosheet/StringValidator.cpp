/*
 * Only hands the parent on; the checking is inherited from InputValidator.
 */
#include "infosheet/StringValidator.h"

StringValidator::StringValidator(QObject* parent) : InputValidator(parent) {}
