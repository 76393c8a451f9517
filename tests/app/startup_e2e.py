"""quorbel.exe's first start-up step under Wine: a sound device, or the message box."""
import quorbel_e2e as q


class StartupTest(q.unittest.TestCase):
    def test_exits_cleanly_with_a_sound_device(self):
        rc, _ = q.run(q.app_copy("startup-sound"), timeout=60)
        self.assertEqual(q.signed_exit(rc), 0)

    def test_without_sound_server_shows_message_and_fails(self):
        exe = q.app_copy("startup-nosound")
        player = q.start(exe, env={"PULSE_SERVER": "unix:/nonexistent/pulse"}, log_name="nosound.log")
        try:
            rc, out = q.probe("dialog", "Quorbel", 20000, "press", 1)
            self.assertEqual(rc, 0, out)
            self.assertIn("caption: Quorbel", out)
            self.assertIn("text: No audio devices in this system", out)
            self.assertEqual(q.signed_exit(player.wait(timeout=30)), -1)
        finally:
            if player.poll() is None:
                player.kill()
                player.wait()


if __name__ == "__main__":
    q.main()
