# A Korvane dedicated server in a container: korvane-server (the program
# without a window, which also runs its bots), korvane-admin, the shared
# libraries they need and the data tree, on an empty base, run as the
# unprivileged user korvane (10001) in /var/lib/korvane.
#
# The build context is made by scripts/container-image from a build tree:
#   scripts/container-image build korvane-server:latest
#   podman run -d -p 1092:1092 korvane-server:latest
# Options after the image name replace the default command line:
#   podman run -d -p 27015:1092 korvane-server:latest --dedicated --port 1092 --bots 6
FROM scratch
COPY rootfs/ /
COPY --chown=10001:10001 state/ /var/lib/korvane/
USER 10001:10001
WORKDIR /var/lib/korvane
EXPOSE 1092/tcp
# SIGTERM tells the players and ends with exit code 0; SIGUSR1 drains.
STOPSIGNAL SIGTERM
ENTRYPOINT ["/usr/bin/korvane-server"]
CMD ["--dedicated", "--port", "1092", "--max-players", "12"]
