#pragma once
// Credential autofill: the hint names fields carry and the "commit" after a
// successful sign-in, registration or reset that lets a password manager
// offer to save. Linux desktops have no such service for Qt applications, so
// the installed port reports "not available" and does nothing.

#include <QStringList>

namespace vel {

class AutofillPort {
public:
    // The hint names, kept as data for a platform that has the service.
    static inline const QStringList kHints{QStringLiteral("username"), QStringLiteral("email"),
                                           QStringLiteral("password"), QStringLiteral("newPassword"),
                                           QStringLiteral("name"),     QStringLiteral("newUsername"),
                                           QStringLiteral("telephoneNumberNational")};
    virtual ~AutofillPort() = default;
    virtual bool isAvailable() const = 0;
    virtual void commit() = 0;
};

class LinuxAutofillPort final : public AutofillPort {
public:
    bool isAvailable() const override { return false; }
    void commit() override {}
};

// Tests count the commits.
class FakeAutofillPort final : public AutofillPort {
public:
    int commits = 0;
    bool isAvailable() const override { return true; }
    void commit() override { ++commits; }
};

AutofillPort &autofillPort();
// nullptr goes back to the Linux port.
void installAutofillPort(AutofillPort *port);

} // namespace vel
