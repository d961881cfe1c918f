// The program of a folder's link check (cmake/Layers.cmake): it does nothing and is never run.
// Linking it with all of one folder's objects and only the libraries below that folder is the
// check.
int main() {
    return 0;
}
