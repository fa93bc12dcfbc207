#!/usr/bin/env Rscript
# Direct oblimin references for loadings whose unrotated orientation is a
# saddle point of the criterion: two mirrored clusters of items give a
# general factor beside a bipolar one.  The solution is GPArotation's
# oblimin(normalize = TRUE) with the lowest criterion over many random
# starts.  Run once from the repository root; the output is committed and
# the tests never run R:
#   Rscript scripts/reference/oblimin_saddle_reference.R > tests/numlib/golden/oblimin_saddle_reference.txt
# Needs r-base-core and r-cran-gparotation.
suppressPackageStartupMessages(library(GPArotation))

# Principal-axes loadings of the reduced correlation matrix of a pattern
# with factor correlations phi, signs fixed, rounded to the 6 decimals the
# test's loading file carries.
principal_axes <- function(pattern, phi) {
  nf <- ncol(pattern)
  e <- eigen(pattern %*% phi %*% t(pattern), symmetric = TRUE)
  l <- e$vectors[, 1:nf, drop = FALSE] %*% diag(sqrt(e$values[1:nf]), nf)
  for (j in 1:nf) if (l[which.max(abs(l[, j])), j] < 0) l[, j] <- -l[, j]
  round(l, 6)
}

# Two clusters of four items with small cross-loadings, mirrored.
cluster <- cbind(c(0.70, 0.65, 0.75, 0.70), c(0.05, -0.04, 0.00, 0.06))
pattern2 <- rbind(cluster, cluster[, 2:1])
phi2 <- matrix(c(1, 0.476, 0.476, 1), 2)

# Exactly mirrored: the second cluster repeats the first with the bipolar
# loading's sign turned.
exact <- principal_axes(pattern2, phi2)
exact[5:8, ] <- cbind(exact[1:4, 1], -exact[1:4, 2])

# Nearly mirrored, as sampled data give: the second cluster a little off.
near_pattern <- pattern2
near_pattern[5:8, 2] <- c(0.69, 0.66, 0.74, 0.71)
near <- principal_axes(near_pattern, phi2)

# A third factor beside the mirrored pair, unrotated in the pair's plane.
three <- rbind(cbind(exact, 0), cbind(0.1, 0, c(0.60, 0.70, 0.65, 0.55)))

inputs <- list(near2 = near, exact2 = exact, three = three)
deltas <- list(near2 = c(0, -0.5), exact2 = c(0, -0.5), three = 0)

emit <- function(label, m) {
  cat(label, "\n", sep = "")
  for (i in seq_len(nrow(m))) cat(sprintf("%.17g", m[i, ]), "\n")
}

set.seed(20261213)
cat("# direct oblimin at a saddle start: GPArotation", format(packageVersion("GPArotation")),
    "oblimin(normalize = TRUE, eps: the tightest of 1e-8 .. 1e-6 reached),",
    "lowest criterion of 50 random starts\n")
for (name in names(inputs)) {
  a <- inputs[[name]]
  for (delta in deltas[[name]]) {
    best <- NULL
    for (s in 1:50) {
      start <- qr.Q(qr(matrix(rnorm(ncol(a)^2), ncol(a))))
      # The tightest gradient tolerance that the criterion's rounding lets
      # the gradient projection reach from this start.
      for (eps in c(1e-8, 1e-7, 1e-6)) {
        res <- suppressWarnings(oblimin(a, Tmat = start, gam = delta, normalize = TRUE, eps = eps, maxit = 2000))
        if (res$convergence) break
      }
      if (!res$convergence) next
      f <- res$Table[nrow(res$Table), 2]
      if (is.null(best) || f < best$f) best <- list(f = f, res = res)
    }
    if (is.null(best)) stop("no convergence for ", name, " delta ", delta)
    cat("case", name, nrow(a), ncol(a), sprintf("%.17g", delta), "\n")
    emit("A", a)
    emit("B", unclass(best$res$loadings))
    emit("PHI", best$res$Phi)
  }
}
cat("end\n")
