#pragma once

#include "crefcounted.h"

// Shared value cells and the handles on them. Handles that share a cell see each other's writes
// at once; a handle made by copy() holds a cell of its own. The value types in use are long and
// QString; a new cell holds 0 or the empty string.

template<typename T> class cHandle;
template<typename T> class cReadHandle;

template<typename T> class cBody : public virtual cRefCounted
{
public:
    cBody()
        : m_value()
    { }

    explicit cBody(const T& value)
        : m_value(value)
    { }

    // Copies the other cell's value into this one.
    virtual cBody& assign(const cBody& other)
    {
        m_value = other.m_value;
        return *this;
    }

private:
    template<typename> friend class cHandle;
    template<typename> friend class cReadHandle;

    T m_value;
};

template<typename T> class cHandle
{
public:
    cHandle()
        : m_body(new cBody<T>)
    { }

    // The handle takes its own reference; the passed one goes when the call ends.
    // An empty reference gets a new cell, so a handle always refers to one.
    cHandle(cRef<cBody<T>> body)
        : m_body(body.isNull() ? cRef<cBody<T>>(new cBody<T>) : body)
    { }

    virtual ~cHandle() = default;

    cHandle(const cHandle&) = default;
    cHandle& operator=(const cHandle&) = default;

    virtual cHandle& setValue(T newValue)
    {
        m_body->m_value = newValue;
        return *this;
    }

    // Writes the other handle's value into this handle's cell; the cells stay distinct.
    virtual cHandle& assignValue(const cHandle& other) { return setValue(other.value()); }

    virtual T value() const { return m_body->m_value; }
    virtual T& valueRef() { return m_body->m_value; }
    virtual const T& valueConstRef() const { return m_body->m_value; }
    virtual T get() const { return m_body->m_value; }

    virtual cHandle copy() const { return cHandle(cRef<cBody<T>>(new cBody<T>(m_body->m_value))); }

    // Makes this handle refer to the other handle's cell.
    virtual cHandle& share(const cHandle& other)
    {
        m_body = other.m_body;
        return *this;
    }

private:
    friend class cReadHandle<T>;

    cRef<cBody<T>> m_body;
};

template<typename T> class cReadHandle
{
public:
    cReadHandle()
        : m_body(new cBody<T>)
    { }

    cReadHandle(cRef<cBody<T>> body)
        : m_body(body.isNull() ? cRef<cBody<T>>(new cBody<T>) : body)
    { }

    cReadHandle(const cHandle<T>& handle)
        : m_body(handle.m_body)
    { }

    virtual ~cReadHandle() = default;

    cReadHandle(const cReadHandle&) = default;
    cReadHandle& operator=(const cReadHandle&) = default;

    virtual T value() const { return m_body->m_value; }
    virtual T get() const { return m_body->m_value; }

    virtual cReadHandle copy() const { return cReadHandle(cRef<cBody<T>>(new cBody<T>(m_body->m_value))); }

    virtual cReadHandle& share(const cReadHandle& other)
    {
        m_body = other.m_body;
        return *this;
    }

    virtual cReadHandle& share(const cHandle<T>& handle)
    {
        m_body = handle.m_body;
        return *this;
    }

private:
    cRef<cBody<T>> m_body;
};
