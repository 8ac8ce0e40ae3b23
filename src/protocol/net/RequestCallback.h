#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QVariantList>

#include <functional>
#include <optional>
#include <type_traits>

// What a queued command calls with its answer: a function of the answer alone,
// or of the answer and the request's callback parameters.
class RequestCallback {
public:
    using WithAnswer = std::function<void(const XmlAnswer& xml)>;
    using WithParameters = std::function<void(const XmlAnswer& xml, const QVariantList& callbackParams)>;

    RequestCallback() = default;
    RequestCallback(std::nullptr_t) {}

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, RequestCallback>
                 && (std::is_invocable_v<F&, const XmlAnswer&, const QVariantList&>
                     || std::is_invocable_v<F&, const XmlAnswer&>))
    RequestCallback(F function)
    {
        if constexpr (std::is_invocable_v<F&, const XmlAnswer&, const QVariantList&>)
            m_withParameters = std::move(function);
        else
            m_withAnswer = std::move(function);
    }

    explicit operator bool() const { return bool(m_withAnswer) || bool(m_withParameters); }
    bool takesParameters() const { return bool(m_withParameters); }

    // A two-argument function gets an empty list when the request has none;
    // a one-argument function never sees the parameters.
    void operator()(const XmlAnswer& xml, const std::optional<QVariantList>& callbackParams) const
    {
        if (m_withParameters)
            m_withParameters(xml, callbackParams.value_or(QVariantList()));
        else if (m_withAnswer)
            m_withAnswer(xml);
    }

private:
    WithAnswer m_withAnswer;
    WithParameters m_withParameters;
};
