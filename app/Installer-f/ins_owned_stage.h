#pragma once

// A pipeline stage as a driver creates and owns it. The stages' destructors are not virtual: a stage is
// destroyed through the type it was created as, never through a base. This final wrapper is that type,
// so the compiler can see that no further class derives from it.
template <typename Stage> class ins_owned_stage final : public Stage
{
public:
    using Stage::Stage;
};
