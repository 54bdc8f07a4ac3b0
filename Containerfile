# zorval-tides serve in a container, from the project's own Debian packages.
#   podman build -t zorval-tides -f Containerfile .
#   podman run --rm -p 8080:8080 zorval-tides
# The first stage builds the packages (debhelper, as scripts/package does, without lintian);
# the second installs zorval-tides and zorval-data as a Debian user would, with the libraries
# their packages depend on. The server runs as an unprivileged user and keeps no state.
ARG DEBIAN=docker.io/library/debian:bookworm-slim

FROM ${DEBIAN} AS build
COPY scripts/packages.sh /src/scripts/packages.sh
RUN ["bash", "-c", "set -e; source /src/scripts/packages.sh; apt-get update -q; DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ${ZORVAL_BUILD_PACKAGES[*]} build-essential debhelper dh-python dpkg-dev fakeroot; rm -rf /var/lib/apt/lists/*"]
COPY . /src/zorval
WORKDIR /src/zorval
# Parallel compile jobs (default: one a processor).
ARG JOBS=
RUN DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=${JOBS:-$(nproc)}" dpkg-buildpackage -b -us -uc \
    && mkdir /packages && mv ../*.deb /packages/

FROM ${DEBIAN}
COPY --from=build /packages/zorval-tides_*.deb /packages/zorval-data_*.deb /tmp/packages/
RUN apt-get update -q \
    && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/packages/*.deb \
    && rm -rf /var/lib/apt/lists/* /tmp/packages
# nobody: the server needs no privilege and writes nothing.
USER 65534:65534
EXPOSE 8080
# /api/ready answers 200 once the catalogue is open; /api/health while the process lives.
ENTRYPOINT ["zorval-tides"]
CMD ["serve", "--listen", "0.0.0.0:8080"]
