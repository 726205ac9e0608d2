#include "shell/matrix.h"

#include <cstdlib>

namespace matrixdetail {

void Print(FILE* file, const char* label, const float* values, int n) {
    if (label) std::fprintf(file, "%s\n", label);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) std::fprintf(file, "%f ", values[r * n + c]);
        std::fprintf(file, "\n");
    }
}

int Read(FILE* file, float* values, int count) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        // A token that is not a number fails as surely as the end of the file.
        if (std::fscanf(file, "%f", &values[i]) != 1) {
            std::fprintf(stderr, "Matrix::read: Can't complete reading matrix.\n");
            result = -1;
            break;
        }
    }
    std::fclose(file);
    return result;
}

}  // namespace matrixdetail

namespace {

// Work storage kept between calls and grown for larger matrices.
double* work = nullptr;
int* pivotRows = nullptr;
int* pivotCols = nullptr;
int workSize = 0;

void ReserveWork(int n) {
    if (n <= workSize) return;
    const bool first = work == nullptr;
    auto grow = [first](void* block, size_t bytes) { return first ? std::malloc(bytes) : std::realloc(block, bytes); };
    void* w = grow(work, sizeof(double) * n * n);
    void* r = w ? grow(pivotRows, sizeof(int) * n) : nullptr;
    void* c = r ? grow(pivotCols, sizeof(int) * n) : nullptr;
    if (!c) {
        std::fprintf(stderr, first ? "mat_inv_det: malloc failed\n" : "mat_inv_det: realloc failed\n");
        std::exit(1);
    }
    work = static_cast<double*>(w);
    pivotRows = static_cast<int*>(r);
    pivotCols = static_cast<int*>(c);
    workSize = n;
}

// Swaps two rows (or columns) and negates the one moved into place, which
// keeps the determinant's sign: new i = -old j, new j = old i.
void SwapRowsNegated(double* a, int n, int i, int j) {
    for (int k = 0; k < n; ++k) {
        double t = a[i * n + k];
        a[i * n + k] = -a[j * n + k];
        a[j * n + k] = t;
    }
}

void SwapColsNegated(double* a, int n, int i, int j) {
    for (int k = 0; k < n; ++k) {
        double t = a[k * n + i];
        a[k * n + i] = -a[k * n + j];
        a[k * n + j] = t;
    }
}

}  // namespace

int mat_inv_det(const float* in, float* inverse, int n, float* determinant) {
    ReserveWork(n);
    double* a = work;
    for (int i = 0; i < n * n; ++i) a[i] = in[i];
    float det = 1.0f;

    for (int k = 0; k < n; ++k) {
        int pr = k, pc = k;
        double best = 0.0;
        for (int r = k; r < n; ++r)
            for (int c = k; c < n; ++c)
                if (std::abs(a[r * n + c]) >= best) {
                    best = std::abs(a[r * n + c]);
                    pr = r;
                    pc = c;
                }
        if (best == 0.0) {
            *determinant = 0.0f;
            return 0;
        }
        pivotRows[k] = pr;
        pivotCols[k] = pc;
        if (pr != k) SwapRowsNegated(a, n, k, pr);
        if (pc != k) SwapColsNegated(a, n, k, pc);

        const double pivot = a[k * n + k];
        for (int r = 0; r < n; ++r)
            if (r != k) a[r * n + k] /= -pivot;
        for (int r = 0; r < n; ++r) {
            if (r == k) continue;
            for (int c = 0; c < n; ++c)
                if (c != k) a[r * n + c] += a[r * n + k] * a[k * n + c];
        }
        for (int c = 0; c < n; ++c)
            if (c != k) a[k * n + c] /= pivot;
        a[k * n + k] = 1.0 / pivot;
        det = static_cast<float>(det * pivot);
    }

    // A row swap of the matrix is a column swap of its inverse and the other
    // way round; undone last step first, with the negation on the other side.
    for (int k = n - 1; k >= 0; --k) {
        if (pivotCols[k] != k) SwapRowsNegated(a, n, pivotCols[k], k);
        if (pivotRows[k] != k) SwapColsNegated(a, n, pivotRows[k], k);
    }
    for (int i = 0; i < n * n; ++i) inverse[i] = static_cast<float>(a[i]);
    *determinant = det;
    return 0;
}

void Matrix::Inverse(Matrix& out) const {
    Matrix copy = *this;
    Matrix result;  // stays the identity when the matrix is singular
    float det;
    mat_inv_det(&copy.m[0][0], &result.m[0][0], 4, &det);
    out = result;
}
