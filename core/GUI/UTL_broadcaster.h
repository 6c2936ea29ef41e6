#pragma once

#include <set>

// Synchronous observers. A broadcaster calls `ReceiveMessage(message, parameter)` on each registered
// listener at once, on the calling thread, in ascending order of the listeners' addresses. Each side keeps
// a set of the other, so either may be destroyed first: destruction only unregisters, and the other side
// is not told.
//
// One thread only (the toolkit's main thread); nothing is locked. During a delivery a listener may
// unregister or destroy itself or another listener of the same broadcaster; the broadcaster itself must
// not be destroyed by one of its listeners while it delivers.

class UTL_listener;

class UTL_broadcaster
{
public:
    UTL_broadcaster() = default;
    UTL_broadcaster(const UTL_broadcaster&) = delete;
    UTL_broadcaster& operator=(const UTL_broadcaster&) = delete;
    // Unregisters itself from every listener.
    virtual ~UTL_broadcaster();

    // Registering a pair twice has the effect of registering it once.
    void AddListener(UTL_listener* listener);
    // An unregistered listener is left alone.
    void RemoveListener(UTL_listener* listener);
    void BroadcastMessage(long message, long parameter);

    const std::set<UTL_listener*>& listeners() const { return m_listeners; }

private:
    friend class UTL_listener;
    std::set<UTL_listener*> m_listeners;
};

class UTL_listener
{
public:
    UTL_listener() = default;
    UTL_listener(const UTL_listener&) = delete;
    UTL_listener& operator=(const UTL_listener&) = delete;
    // Unregisters itself from every broadcaster; a postcard addressed only to it becomes dead.
    virtual ~UTL_listener();

    virtual void ReceiveMessage(long message, long parameter) = 0;

    const std::set<UTL_broadcaster*>& broadcasters() const { return m_broadcasters; }

private:
    friend class UTL_broadcaster;
    std::set<UTL_broadcaster*> m_broadcasters;
};

// A ready-made notification: one listener and one stored message and parameter, copied by value and sent
// when something happens. A postcard whose listener is gone (or that was made with none) is dead: it
// stays valid and `send` delivers nothing.
class UTL_postcard : public UTL_broadcaster
{
public:
    UTL_postcard(UTL_listener* listener, long message, long parameter);
    // The copy is registered with every listener of `other`.
    UTL_postcard(const UTL_postcard& other);
    UTL_postcard& operator=(const UTL_postcard&) = delete;

    void send();
    bool dead() const { return listeners().empty(); }
    long message() const { return m_message; }
    long parameter() const { return m_parameter; }

private:
    long m_message;
    long m_parameter;
};

// Every live instance sits in one global list; `SendNotification` calls each, newest first. An object
// made during a notification pass is not called in that pass; an object must not be destroyed from inside
// its own `ReceiveNotification`.
class UTL_notifiable
{
public:
    UTL_notifiable();
    UTL_notifiable(const UTL_notifiable&) = delete;
    UTL_notifiable& operator=(const UTL_notifiable&) = delete;
    virtual ~UTL_notifiable();

    virtual void ReceiveNotification(long a, long b, void* data) = 0;
    static void SendNotification(long a, long b, void* data);

private:
    UTL_notifiable* m_previous = nullptr;
    UTL_notifiable* m_next = nullptr;
};
