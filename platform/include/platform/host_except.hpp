// Exception bases of the host components: the host error interface, the
// host's plain exception class and the utility library's throwables.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/cg_pool.hpp"

namespace fl {
namespace except {

// A host error.  Its fourth virtual operation gives the message text.
class CG_API IException {
public:
    virtual ~IException();
    virtual IException* clone() const = 0;
    virtual void rethrow() const = 0;
    virtual char const* getMessageText() const = 0;
};

// A host error made from a message id and its arguments; the host services
// make a diagnostic of it.
class CG_API MessageException : public IException {
public:
    MessageException(std::string id, std::string text) : fId(std::move(id)), fText(std::move(text)) {}
    IException* clone() const override { return new MessageException(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
    char const* getMessageText() const override { return fText.c_str(); }
    std::string const& messageId() const { return fId; }

private:
    std::string fId;
    std::string fText;
};

// A host error that the diagnostics do not know: it only has its text.
class CG_API PlainException : public IException {
public:
    explicit PlainException(std::string text) : fText(std::move(text)) {}
    IException* clone() const override { return new PlainException(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
    char const* getMessageText() const override { return fText.c_str(); }

private:
    std::string fText;
};

}  // namespace except
}  // namespace fl

// The host's plain exception; its second virtual operation gives the text.
class CG_API Exception {
public:
    explicit Exception(std::string text = "") : fText(std::move(text)) {}
    virtual ~Exception();
    virtual char const* getMessage() const { return fText.c_str(); }

private:
    std::string fText;
};

namespace Orvane {
namespace System {

class CG_API Externalizable {
public:
    virtual ~Externalizable();
    virtual void writeExternal(std::ostream& out) const;
};

class CG_API Throwable_DEPRECATED : public Externalizable {
public:
    virtual void writeLocalizedMsg(std::ostream& out) const;
};

class CG_API InternalException_DEPRECATED : public Throwable_DEPRECATED {};

}  // namespace System
}  // namespace Orvane
