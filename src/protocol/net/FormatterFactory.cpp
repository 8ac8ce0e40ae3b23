/*
 * Creates the command builder that VERSION selects on the first request and returns that same
 * object until reset() drops it.
 */
#include "protocol/net/FormatterFactory.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory41.h"
#include "protocol/net/FormatterFactory43.h"

#include <memory>

namespace {

// Returns a reference so that getInstance() can fill the one owning pointer and reset() can empty
// it.
std::unique_ptr<IFormatterFactory>& instance()
{
    static std::unique_ptr<IFormatterFactory> builder;
    return builder;
}

} // namespace

IFormatterFactory* FormatterFactory::getInstance()
{
    std::unique_ptr<IFormatterFactory>& builder = instance();
    if (!builder) {
        if (VERSION == V41) {
            builder = std::make_unique<FormatterFactory41>();
        } else if (VERSION == V43) {
            builder = std::make_unique<FormatterFactory43>();
        } else {
            DebugLogger::error(QStringLiteral("Version FormatterFactory inconnue: ") + VERSION,
                               LogOrigin::ofClass<FormatterFactory>(), QStringLiteral("getInstance"));
        }
    }
    return builder.get();
}

void FormatterFactory::reset()
{
    // Destroys the builder, so pointers obtained earlier from getInstance() must not be used
    // afterwards.
    instance().reset();
    VERSION = V43;
}
