// A fixture whose code constructor has a root structure open at the end of
// the test host's function, so that the statements a test appends land in
// the function's body.  Base provides the code constructor `cc` and the
// test host `host`; whatever a test leaves on the code constructor is
// cleared before Base tears down.
#pragma once

#include <boost/make_shared.hpp>
#include <string>

#include "kiv/kiv_control_structure.hpp"

namespace testhost {

template <class Base>
class RootStructureTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        CG::Fcn* const f = this->host.fcn();
        this->cc.pushControlStructure(boost::make_shared<KIV::RootControlStructure>(&this->cc, f, f->cfg()->endEdge()));
    }
    void TearDown() override {
        this->cc.clearState();
        Base::TearDown();
    }

    // The statements of the function, one a line, without the signature.
    std::string body() const {
        std::string const all = this->host.print();
        std::size_t const begin = all.find("{\n") + 2;
        return all.substr(begin, all.rfind("}\n") - begin);
    }
};

}  // namespace testhost
