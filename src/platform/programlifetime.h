#pragma once

// Ends the program at once, without the main window's closing handlers.
class ProgramLifetime
{
public:
    virtual ~ProgramLifetime() = default;
    virtual void endProgram() = 0;
    virtual bool endRequested() const = 0;
};

class QtProgramLifetime : public ProgramLifetime
{
public:
    void endProgram() override;
    bool endRequested() const override { return m_ended; }

private:
    bool m_ended = false;
};
