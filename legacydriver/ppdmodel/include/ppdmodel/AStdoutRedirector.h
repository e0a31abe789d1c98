// The process-wide keeper of the standard descriptors 0, 1 and 2. For each it
// holds a duplicate of the descriptor as it was when the keeper was made, so
// that the descriptor can be re-pointed any number of times and put back.
// It works on descriptors only: text a stream still buffers goes wherever the
// descriptor points when that buffer is flushed.
#ifndef PPDMODEL_ASTDOUTREDIRECTOR_H
#define PPDMODEL_ASTDOUTREDIRECTOR_H

class AStdoutRedirector {
public:
    class ASavedDescriptor {
    public:
        explicit ASavedDescriptor(int descriptor);
        // Puts the descriptor back at its first target and closes the saved duplicate.
        ~ASavedDescriptor();
        ASavedDescriptor(ASavedDescriptor const&) = delete;
        ASavedDescriptor& operator=(ASavedDescriptor const&) = delete;

        // Points the descriptor at the file opened with the flags and mode,
        // or, for a null path, back at its first target. When a system call
        // fails, the descriptor stays where it was and std::system_error
        // carries the system's reason.
        void RedirectTo(char const* path, int flags, int mode);
        // Makes the descriptor a duplicate of the other one; raises as above.
        void RedirectToDescriptor(int other);

        int fDescriptor;
        int fSaved;  // -1 when no duplicate could be made
    };

    static AStdoutRedirector& Instance();

    ASavedDescriptor fStdin{0};
    ASavedDescriptor fStdout{1};
    ASavedDescriptor fStderr{2};

    AStdoutRedirector(AStdoutRedirector const&) = delete;
    AStdoutRedirector& operator=(AStdoutRedirector const&) = delete;

private:
    AStdoutRedirector() = default;
    ~AStdoutRedirector() = default;
};

#endif
