#pragma once

// Intrusive reference counting. An object derives (virtually) from cRefCounted and is held
// through cRef<T>; the last cRef that lets go deletes it.
//
// The count is a plain integer, not an atomic one: an object and every reference to it belong
// to one thread at a time.

template<typename T> class cRef;

class cRefCounted
{
public:
    cRefCounted() = default;
    virtual ~cRefCounted() = default;

    // A counted object is never copied together with its count.
    cRefCounted(const cRefCounted&) { }
    cRefCounted& operator=(const cRefCounted&) { return *this; }

    int referenceCount() const { return m_count; }
    bool isDestroyed() const { return m_destroyed; }

private:
    template<typename T> friend class cRef;

    bool m_destroyed = false;
    int m_count = 0;
};

template<typename T> class cRef
{
public:
    cRef(T* object = nullptr)
        : m_object(object)
    {
        addRef();
    }

    cRef(const cRef& other)
        : m_object(other.m_object)
    {
        addRef();
    }

    // A reference to a derived class converts to one to its base.
    template<typename Derived>
    cRef(const cRef<Derived>& other)
        : m_object(other.get())
    {
        addRef();
    }

    virtual ~cRef() { release(); }

    cRef& operator=(const cRef& other)
    {
        if (m_object == other.m_object)
            return *this;
        // Take the new reference first: releasing the old object may end the last holder of the new one.
        T* object = other.m_object;
        if (object)
            ++counted(object).m_count;
        release();
        m_object = object;
        return *this;
    }

    virtual void addRef()
    {
        if (m_object)
            ++counted(m_object).m_count;
    }

    // Gives up this reference; the object is deleted when it was the last one. The reference is
    // empty afterwards in every case, so that a second release (or the destructor) cannot count
    // the same reference down twice.
    virtual void release()
    {
        if (!m_object)
            return;
        T* object = m_object;
        m_object = nullptr;
        cRefCounted& base = counted(object);
        if (base.m_destroyed)
            return;
        if (--base.m_count > 0)
            return;
        base.m_destroyed = true;
        delete object;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    bool isNull() const { return !m_object; }
    explicit operator bool() const { return m_object; }

private:
    static cRefCounted& counted(T* object) { return *object; }

    T* m_object = nullptr;
};
