#pragma once

// An amount of money of the data manager, held as one double. Amounts outside
// [MIN_CURRENCY, MAX_CURRENCY] are none that the data manager stores.
class YRNCurrency
{
public:
    static constexpr double MIN_CURRENCY = -999999999999.99;
    static constexpr double MAX_CURRENCY = 999999999999.99;

    YRNCurrency() = default;
    explicit YRNCurrency(double amount)
        : m_amount(amount)
    { }

    double amount() const { return m_amount; }

private:
    double m_amount = 0.0;
};
